// Contract: no input, loaded borrowed or copied, makes the memory loader or a music start
// read outside the image or form a sample pointer past it; the started channel's position
// set and get agree inside the song, and its volume and pan stay in range. Started with the
// replay, looping or once, in the default or a quality mode, the song renders three seconds
// with a jump half way without a read outside the image (the sanitizers see one), a hang
// (libFuzzer's timeout) or a position outside the song.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "zolFuzzPlayback.hpp"
#include "zolTestAccess.hpp"

using zolFuzz::require;

namespace {

const unsigned int outputRate = 8000;
zolRenderDriver renderer;

zolSpeaker& openSpeaker() {
    static zolSpeaker speaker;
    static const bool opened = speaker.open(&renderer, outputRate, 16, true, 1, 0) == ZOL_OK;
    require(opened);
    return speaker;
}

// The orders a position can name: an XM or S3M song's every order (up to 256), a MOD's first 128.
unsigned int reachableOrders(const zolMusic& music) {
    const unsigned int songLength = music.songLength();
    return zolTestAccess::isTracker(music) || songLength < 128 ? songLength : 128;
}

void replay(zolSpeaker& speaker, zolMusic& music, const uint8_t* control) {
    const unsigned int once = control[4] & 1 ? ZOL_PLAY_ONCE : 0;
    const unsigned int qualities[] = {0, ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_INTERPOLATE, ZOL_QUALITY_SINC,
                                      ZOL_QUALITY_INTERPOLATE};
    speaker.quality(qualities[(control[4] >> 1) & 3]);
    if (speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_REPLAY | once) != 0) return;
    zolMusicChannel& channel = *zolTestAccess::musicChannel(speaker, 0);
    const unsigned int usable = reachableOrders(music);
    static unsigned char block[1024];
    const unsigned int blocks = 3 * outputRate * 4 / sizeof block;
    for (unsigned int i = 0; i < blocks && channel.playing(); ++i) {
        require(renderer.render(block, sizeof block) == 0);
        if (i == blocks / 2) channel.position(control[0] * 64u + control[1] % 64);
        require(!channel.playing() || (channel.position() >> 6) < usable);
    }
    speaker.stopMusics();
}

void exercise(zolSpeaker& speaker, zolMusic& music, const uint8_t* control) {
    if (speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL) != 0) return;
    zolMusicChannel& channel = *zolTestAccess::musicChannel(speaker, 0);
    const unsigned char* image = zolTestAccess::moduleData(music);
    const size_t size = zolTestAccess::moduleSize(music);
    for (unsigned int k = 0; k < zolMusicChannel::sampleSlots; ++k) {
        const unsigned char* start = zolTestAccess::sampleStart(channel, k);
        require(!start || (start >= image && start < image + size));
    }
    const unsigned int songLength = music.songLength();
    const unsigned int usable = reachableOrders(music);
    require(channel.length() == songLength * 64);
    require(channel.position() == 0);
    const unsigned int positions[] = {control[0] * 64u + control[1] % 64, control[2] * 65536u + control[3], 0, 0xFFFFFFFFu};
    for (unsigned int position : positions) {
        const unsigned int before = channel.position();
        channel.position(position);
        require(channel.position() == ((position >> 6) < usable ? position : before));
    }
    channel.volume(control[4]);
    require(channel.volume() <= 64);
    channel.pan(control[5] * 2u);
    require(channel.pan() <= 255);
    for (unsigned int t = 0; t < zolTestAccess::trackCount(channel); ++t) {
        require(zolTestAccess::trackPan(channel, t) >= 64 && zolTestAccess::trackPan(channel, t) <= 192);
        require(zolTestAccess::trackMixVolume(channel, t) <= 64);
    }
    speaker.stopMusics();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Six control bytes steer the channel; the rest is the image, in a buffer of its exact size.
    const size_t controlBytes = 6;
    if (size < controlBytes) return 0;
    uint8_t control[controlBytes];
    memcpy(control, data, controlBytes);
    const size_t imageSize = size - controlBytes;
    unsigned char* image = static_cast<unsigned char*>(malloc(imageSize ? imageSize : 1));
    if (!image) return 0;
    memcpy(image, data + controlBytes, imageSize);

    zolSpeaker& speaker = openSpeaker();
    for (unsigned int flags : {0u, static_cast<unsigned int>(ZOL_LOAD_COPY)}) {
        zolMusic music;
        const int result = music.load(image, static_cast<unsigned int>(imageSize), flags);
        require(result == ZOL_OK || result == ZOL_ERROR_MALFORMED || result == ZOL_ERROR_UNSUPPORTED ||
                result == ZOL_ERROR_NO_MEMORY);
        require(music.loaded() == (result == ZOL_OK));
        if (result == ZOL_OK) {
            exercise(speaker, music, control);
            replay(speaker, music, control);
        }
    }
    free(image);
    return 0;
}

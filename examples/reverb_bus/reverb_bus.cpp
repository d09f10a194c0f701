// A source that circles the listener through a reverb bus, rendered offline into a WAVE file:
// a looping noise burst placed in space (its level, pan and doppler pitch follow from where it
// is and how fast it moves), with a zap from where it stands every half second, all sent to a
// reverb whose tail rings on after they stop.
//
//   zol_example_reverb_bus OUT.wav [SOUND_FOLDER]
//
// SOUND_FOLDER holds noise.wav and zap.wav (default: "sounds", resolved by the library against
// this program's folder). The listener stands at the origin facing -Z, OpenAL's convention.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "zol.hpp"

namespace {

const unsigned int outputRate = 44100;
const unsigned int blockFrames = 882; // 20 ms, a whole multiple of 8 bytes of 16-bit stereo
const unsigned int reverbBus = 1;

void put32(unsigned char* at, unsigned int v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The canonical 44-byte header for 16-bit stereo PCM of dataBytes bytes.
void writeWaveHeader(FILE* file, unsigned int dataBytes) {
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a'};
    put32(header + 4, 36 + dataBytes);
    put32(header + 24, outputRate);
    put32(header + 28, outputRate * 4);
    put32(header + 40, dataBytes);
    fseek(file, 0, SEEK_SET);
    fwrite(header, 1, sizeof header, file);
}

bool load(zolSound& sound, const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    const int result = sound.load(path.c_str(), 0);
    if (result != ZOL_OK) fprintf(stderr, "reverb_bus: %s: %s\n", path.c_str(), zolUtility::resultText(result));
    return result == ZOL_OK;
}

const double pi = 3.14159265358979323846;
const double radius = 2;        // units (metres, with the speed of sound at 343.3)
const double roundSeconds = 4;  // one circle round the listener

// Where the source is after seconds, and how fast it moves: once round every 4 s, starting in
// front, turning to the right.
void placeAt(zolSoundChannel& channel, double seconds, bool moving) {
    const double angle = seconds * 2 * pi / roundSeconds;
    const double speed = moving ? radius * 2 * pi / roundSeconds : 0;
    channel.place(static_cast<float>(radius * sin(angle)), 0, static_cast<float>(-radius * cos(angle)));
    channel.velocity(static_cast<float>(speed * cos(angle)), 0, static_cast<float>(speed * sin(angle)));
}

// Starts sound paused, places it where the source is after seconds, sends it to the reverb and
// lets it play: a start clears a channel's place, so it is placed before it sounds.
zolSoundChannel* playPlaced(zolSpeaker& speaker, zolSound& sound, double seconds, bool moving, float send) {
    zolChannel* channel = speaker.channel(speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED));
    if (!channel) return nullptr;
    zolSoundChannel* placed = static_cast<zolSoundChannel*>(channel);
    placeAt(*placed, seconds, moving);
    placed->send(reverbBus, send);
    placed->resume();
    return placed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: zol_example_reverb_bus OUT.wav [SOUND_FOLDER]\n");
        return 2;
    }
    const std::string folder = argc > 2 ? argv[2] : "sounds";
    zolSound noise, zap;
    if (!load(noise, folder, "noise.wav") || !load(zap, folder, "zap.wav")) return 1;

    // One bus, made at open: a hall of 1.8 s with somewhat duller highs. The limiter keeps the
    // dry sound and the tail together within full scale.
    zolRenderDriver renderer;
    zolSpeaker speaker;
    speaker.buses(1);
    speaker.limiter(true);
    const int opened = speaker.open(&renderer, outputRate, 16, true, 0, 8);
    if (opened != ZOL_OK) {
        fprintf(stderr, "reverb_bus: cannot open the speaker: %s\n", zolUtility::resultText(opened));
        return 1;
    }
    speaker.busReverb(reverbBus, 1.8f, 0.4f);

    FILE* file = fopen(argv[1], "wb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    writeWaveHeader(file, 0);

    noise.loop(true);
    noise.volume(56);
    zap.volume(16);
    // The send plays the source into the bus beside its dry sound.
    zolSoundChannel* source = playPlaced(speaker, noise, 0, true, 0.5f);
    if (!source) {
        fprintf(stderr, "reverb_bus: %s\n", speaker.refusal());
        return 1;
    }

    std::vector<unsigned char> block(blockFrames * 4);
    const unsigned int moving = 8 * outputRate, ringing = 2 * outputRate;
    unsigned int frames = 0;
    for (; frames < moving + ringing; frames += blockFrames) {
        const double seconds = static_cast<double>(frames) / outputRate;
        if (frames < moving) {
            placeAt(*source, seconds, true);
            if (frames % (outputRate / 2) < blockFrames) playPlaced(speaker, zap, seconds, false, 0.7f);
        } else if (frames < moving + blockFrames) {
            source->stopAfter(20); // the dry source ends; the reverb's tail rings on
        }
        renderer.render(block.data(), static_cast<int>(block.size()));
        fwrite(block.data(), 1, block.size(), file);
    }
    speaker.close();
    writeWaveHeader(file, frames * 4);
    if (fclose(file) != 0) {
        perror(argv[1]);
        return 1;
    }
    printf("wrote %s: %.1f s of a source circling the listener through a reverb bus\n", argv[1],
           static_cast<double>(frames) / outputRate);
    return 0;
}

/* A tour of zol from C: a speaker on a render driver, a sound loaded from memory and from a
 * file, played panned and looping, steered while blocks are rendered, then torn down.
 *
 * Usage: zol_example_c_tour [folder for the temporary WAVE file]   (default: $TMPDIR or /tmp)
 * Exit status 0 when every step did what it should. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zol.h"

enum {
    outputRate = 22050,
    soundRate = 11025,
    soundFrames = 2205, /* 200 ms */
    imageBytes = 44 + soundFrames,
    blockFrames = 512,
    blockBytes = blockFrames * 4 /* 16-bit stereo */
};

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "c_tour: %s failed\n", what);
        ++failures;
    }
}

static void expectResult(int result, int wanted, const char* what) {
    if (result != wanted) {
        fprintf(stderr, "c_tour: %s gave %d (%s), wanted %d\n", what, result, zolUtility_resultText(result),
                wanted);
        ++failures;
    }
}

static void putLe(unsigned char* out, unsigned long value, int bytes) {
    int i;
    for (i = 0; i < bytes; ++i) out[i] = (unsigned char)(value >> (8 * i));
}

/* An 8-bit mono PCM WAVE image: a 441 Hz triangle (25 frames a period). */
static void buildWave(unsigned char* image) {
    unsigned int i;
    memcpy(image, "RIFF", 4);
    putLe(image + 4, imageBytes - 8, 4);
    memcpy(image + 8, "WAVEfmt ", 8);
    putLe(image + 16, 16, 4);
    putLe(image + 20, 1, 2); /* PCM */
    putLe(image + 22, 1, 2); /* mono */
    putLe(image + 24, soundRate, 4);
    putLe(image + 28, soundRate, 4);
    putLe(image + 32, 1, 2);
    putLe(image + 34, 8, 2);
    memcpy(image + 36, "data", 4);
    putLe(image + 40, soundFrames, 4);
    for (i = 0; i < soundFrames; ++i) {
        const unsigned int phase = i % 25;
        const unsigned int rise = phase < 13 ? phase : 25 - phase;
        image[44 + i] = (unsigned char)(128 - 96 + rise * 16);
    }
}

static int writeFile(const char* path, const unsigned char* bytes, size_t size) {
    FILE* file = fopen(path, "wb");
    size_t written;
    if (!file) return 0;
    written = fwrite(bytes, 1, size, file);
    return fclose(file) == 0 && written == size;
}

/* Peak of the left and right samples of a 16-bit stereo block. */
static void peaks(const unsigned char* block, int* left, int* right) {
    int i;
    *left = *right = 0;
    for (i = 0; i < blockFrames; ++i) {
        const int l = (short)(block[4 * i] | block[4 * i + 1] << 8);
        const int r = (short)(block[4 * i + 2] | block[4 * i + 3] << 8);
        if (abs(l) > *left) *left = abs(l);
        if (abs(r) > *right) *right = abs(r);
    }
}

static void tour(zolSpeaker* speaker, zolRenderDriver* renderer, zolSound* fromMemory, zolSound* fromFile,
                 const char* folder) {
    unsigned char image[imageBytes];
    unsigned char block[blockBytes];
    char path[1024];
    zolChannel* channel;
    zolEvent event;
    int number, left, right, i;
    unsigned int position;

    expectResult(zolSpeaker_openDriver(speaker, zolRenderDriver_driver(renderer), outputRate, 16, true, 1, 4),
                 ZOL_OK, "open on the render driver");

    buildWave(image);
    expectResult(zolSound_loadMemory(fromMemory, image, sizeof image, 0), ZOL_OK, "load from memory");
    memset(image + 44, 0, soundFrames); /* the loader copied the image: this changes nothing */

    buildWave(image);
    if ((size_t)snprintf(path, sizeof path, "%s/zol_example_c_tour.wav", folder) >= sizeof path) {
        expect(0, "forming the file name");
        return;
    }
    expect(writeFile(path, image, sizeof image), "writing the WAVE file");
    expectResult(zolSound_loadFileUtf8(fromFile, path), ZOL_OK, "load from the file");
    remove(path);
    expect(zolSound_frames(fromFile) == soundFrames && zolSound_rate(fromFile) == soundRate,
           "the file's frame count and rate");

    /* Panned hard right and looping: the channel copies these when it starts. */
    zolSound_setPan(fromFile, 255);
    zolSound_setLoop(fromFile, true);
    number = zolSpeaker_playSound(speaker, fromFile, ZOL_PLAY_ANY_CHANNEL);
    expect(number == 1, "start on the first sound channel (after the music channel)");
    channel = zolSpeaker_channel(speaker, number);
    if (!channel) return;

    zolRenderDriver_render(renderer, block, blockBytes);
    peaks(block, &left, &right);
    printf("panned right: left peak %d, right peak %d\n", left, right);
    expect(right > 0 && left < right / 8, "a right pan puts the sound on the right");

    /* Loop through the sound several times; a non-looping one would have ended. */
    for (i = 0; i < 20; ++i) zolRenderDriver_render(renderer, block, blockBytes);
    expect(zolChannel_playing(channel), "the looping channel still plays");
    position = zolChannel_getPosition(channel);
    printf("after %d frames: position %u of %u\n", 21 * blockFrames, position, zolChannel_length(channel));

    /* Steer: centre it, half volume, an octave up, hold and go on. */
    zolChannel_setPan(channel, 128);
    zolChannel_setVolume(channel, 32);
    zolChannel_setSpeed(channel, 256);
    expect(zolChannel_getFrequency(channel) == 2 * soundRate, "speed 256 doubles the frequency");
    zolChannel_pause(channel);
    expectResult(zolRenderDriver_render(renderer, block, blockBytes), ZOL_OK, "render while paused");
    peaks(block, &left, &right);
    expect(left == 0 && right == 0, "a paused channel is silent");
    zolChannel_resume(channel);
    zolRenderDriver_render(renderer, block, blockBytes);
    peaks(block, &left, &right);
    printf("centred at half volume: left peak %d, right peak %d\n", left, right);
    expect(left > 0 && left == right, "a centred pan plays both sides alike");

    /* The memory sound joins on the next channel, then everything stops. */
    expect(zolSpeaker_playSound(speaker, fromMemory, ZOL_PLAY_ANY_CHANNEL) == 2, "a second voice");
    expect(zolSpeaker_playingChannelSounds(speaker) == 2, "two sound channels play");
    zolRenderDriver_render(renderer, block, blockBytes);
    zolSpeaker_stopSounds(speaker);
    expect(zolSpeaker_playingChannelSounds(speaker) == 0, "stopSounds frees every channel");
    /* Each ended playback is an event; a host thread may sleep until one comes. */
    for (i = 0; zolSpeaker_waitEvent(speaker, &event, 100); ++i)
        expect(event.reason == ZOL_EVENT_GROUP_STOPPED, "the group stop is the reason");
    expect(i == 2, "one event for each of the two playbacks");
    number = zolSpeaker_playSound(speaker, fromMemory, 7);
    printf("play on sound channel 7 of 4: %s\n", zolSpeaker_refusal(speaker));
    expect(number == ZOL_ERROR_REFUSED, "a channel index outside the pool is refused");
    expectResult(zolSpeaker_close(speaker), ZOL_OK, "close");
}

int main(int argc, char** argv) {
    const char* folder = argc > 1 ? argv[1] : getenv("TMPDIR");
    zolSpeaker* speaker = zolSpeaker_create();
    zolRenderDriver* renderer = zolRenderDriver_create();
    zolSound* fromMemory = zolSound_create();
    zolSound* fromFile = zolSound_create();

    printf("zol %u\n", zolUtility_version());
    if (speaker && renderer && fromMemory && fromFile)
        tour(speaker, renderer, fromMemory, fromFile, folder && *folder ? folder : "/tmp");
    else
        expect(0, "creating the objects");

    /* The speaker first: it uses the driver and plays the sounds. */
    zolSpeaker_destroy(speaker);
    zolSound_destroy(fromMemory);
    zolSound_destroy(fromFile);
    zolRenderDriver_destroy(renderer);
    printf("%s\n", failures ? "c_tour: FAILED" : "c_tour: ok");
    return failures ? EXIT_FAILURE : EXIT_SUCCESS;
}

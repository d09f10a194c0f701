// Loads a WAVE file (PCM or MS-ADPCM), plays it once through a speaker on a render driver
// and writes the mix, 16-bit stereo, to a new WAVE file. No audio device is involved: the
// program pulls blocks from the driver as fast as it can.
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "zol.hpp"

namespace {

void put16(FILE* out, unsigned int v) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    fwrite(bytes, 1, 2, out);
}

void put32(FILE* out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A canonical 44-byte header for 16-bit PCM stereo.
void writeHeader(FILE* out, unsigned int rate, uint32_t dataBytes) {
    fwrite("RIFF", 1, 4, out);
    put32(out, 36 + dataBytes);
    fwrite("WAVEfmt ", 1, 8, out);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 2); // channels
    put32(out, rate);
    put32(out, rate * 4);
    put16(out, 4);
    put16(out, 16);
    fwrite("data", 1, 4, out);
    put32(out, dataBytes);
}

// zol resolves relative names against the executable's folder; a command line means the
// current directory.
bool absolutePath(const char* name, char* out, size_t capacity) {
#ifdef _WIN32
    return _fullpath(out, name, capacity) != nullptr;
#else
    return capacity >= PATH_MAX && realpath(name, out) != nullptr;
#endif
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s in.wav out.wav [rate]\n", argv[0]);
        return 2;
    }
    const unsigned int rate = argc > 3 ? static_cast<unsigned int>(atoi(argv[3])) : 44100;

    char path[4096];
    if (!absolutePath(argv[1], path, sizeof path)) {
        perror(argv[1]);
        return 1;
    }
    zolSound sound;
    const int loaded = sound.load(path, 0);
    if (loaded != 0) {
        fprintf(stderr, "%s: %s\n", argv[1], zolUtility::resultText(loaded));
        return 1;
    }
    zolRenderDriver driver;
    zolSpeaker speaker;
    const int opened = speaker.open(&driver, rate, 16, true, 0, 1);
    if (opened != 0) {
        fprintf(stderr, "cannot open the speaker: %s\n", zolUtility::resultText(opened));
        return 1;
    }
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 1;
    }
    writeHeader(out, rate, 0); // rewritten once the length is known

    speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    std::vector<unsigned char> block(4096);
    uint32_t written = 0;
    // The mixer frees the channel in the block where the sound ends.
    while (speaker.playingChannelSounds() > 0) {
        driver.render(block.data(), static_cast<int>(block.size()));
        written += static_cast<uint32_t>(fwrite(block.data(), 1, block.size(), out));
    }
    speaker.close();

    rewind(out);
    writeHeader(out, rate, written);
    const bool ok = fclose(out) == 0;
    printf("%s: %u frames at %u Hz, %u bits, %u channel(s) -> %s: %u frames at %u Hz\n", argv[1], sound.frames(),
           sound.rate(), sound.bits(), sound.channels(), argv[2], written / 4, rate);
    return ok ? 0 : 1;
}

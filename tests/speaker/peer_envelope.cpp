// Turns another player's render into the committed reference of the peer comparison, and tells
// how far two references agree (see fixtures/peers/regenerate.sh):
//   zol_peer_envelope make SONG.wav SONG.PLAYER.env   16-bit PCM WAVE, its channels summed
//   zol_peer_envelope compare A.env B.env             song lengths and the worst second
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "zolSpectralEnvelope.hpp"

namespace {

bool readWave(const char* path, std::vector<double>& mono) {
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
    fclose(file);
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) || memcmp(bytes.data() + 8, "WAVE", 4)) return false;
    unsigned int channels = 0, bits = 0, rate = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        memcpy(&size, &bytes[at + 4], 4);
        const size_t body = at + 8, available = std::min<size_t>(size, bytes.size() - body);
        if (!memcmp(&bytes[at], "fmt ", 4) && available >= 16) {
            channels = bytes[body + 2] | bytes[body + 3] << 8;
            memcpy(&rate, &bytes[body + 4], 4);
            bits = bytes[body + 14] | bytes[body + 15] << 8;
        } else if (!memcmp(&bytes[at], "data", 4)) {
            if (bits != 16 || channels == 0 || rate != zolSpectralEnvelope::rate) return false;
            for (size_t frame = 0; (frame + 1) * channels * 2 <= available; ++frame) {
                double sum = 0;
                for (unsigned int c = 0; c < channels; ++c) {
                    int16_t sample;
                    memcpy(&sample, &bytes[body + (frame * channels + c) * 2], 2);
                    sum += sample;
                }
                mono.push_back(sum);
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "make")) {
        std::vector<double> mono;
        if (!readWave(argv[2], mono)) {
            fprintf(stderr, "%s: not a 16-bit PCM WAVE at %d Hz\n", argv[2], int(zolSpectralEnvelope::rate));
            return 1;
        }
        if (!zolSpectralEnvelope::of(mono).write(argv[3])) {
            fprintf(stderr, "%s: cannot write\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && !strcmp(argv[1], "compare")) {
        zolSpectralEnvelope a, b;
        if (!zolSpectralEnvelope::read(argv[2], a) || !zolSpectralEnvelope::read(argv[3], b)) {
            fprintf(stderr, "cannot read %s or %s\n", argv[2], argv[3]);
            return 1;
        }
        size_t at = 0;
        const double worst = zolSpectralEnvelope::worstSecond(a, b, &at);
        printf("frames %lu and %lu, worst second %.4f at %zu s\n", a.songFrames, b.songFrames, worst, at);
        return 0;
    }
    fprintf(stderr, "usage: %s make SONG.wav OUT.env | compare A.env B.env\n", argv[0]);
    return 2;
}

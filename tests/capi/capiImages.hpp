// Small WAVE and MOD images built in memory for the C interface tests.
#ifndef ZOL_CAPI_IMAGES_HPP
#define ZOL_CAPI_IMAGES_HPP

#include <stdint.h>
#include <string.h>

#include <vector>

namespace capi {

inline void putLe(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

inline void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// A PCM RIFF WAVE image around the given sample bytes.
inline std::vector<unsigned char> waveImage(unsigned int rate, unsigned int bits, unsigned int channels,
                                            const std::vector<unsigned char>& samples) {
    const uint32_t blockAlign = channels * bits / 8;
    std::vector<unsigned char> out;
    putTag(out, "RIFF");
    putLe(out, static_cast<uint32_t>(36 + samples.size()), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLe(out, 16, 4);
    putLe(out, 1, 2); // PCM
    putLe(out, channels, 2);
    putLe(out, rate, 4);
    putLe(out, rate * blockAlign, 4);
    putLe(out, blockAlign, 2);
    putLe(out, bits, 2);
    putTag(out, "data");
    putLe(out, static_cast<uint32_t>(samples.size()), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

// 8-bit mono samples that differ from frame to frame, so a wrong source shows in the mix.
inline std::vector<unsigned char> rampSamples8(unsigned int frames) {
    std::vector<unsigned char> samples(frames);
    for (unsigned int i = 0; i < frames; ++i) samples[i] = static_cast<unsigned char>(64 + (i * 7) % 128);
    return samples;
}

// A 4-track "M.K." module with empty samples, songLength order positions all naming pattern 0.
inline std::vector<unsigned char> modImage(unsigned char songLength) {
    const size_t headerBytes = 1084, patternBytes = 64 * 4 * 4;
    std::vector<unsigned char> out(headerBytes + patternBytes, 0);
    out[950] = songLength;
    out[951] = 127;
    memcpy(&out[1080], "M.K.", 4);
    return out;
}

} // namespace capi

#endif

// Small WAVE and MOD images built in memory for the C interface tests.
#ifndef ZOL_CAPI_IMAGES_HPP
#define ZOL_CAPI_IMAGES_HPP

#include <string.h>

#include <vector>

#include "zolWaveImage.hpp"

namespace capi {

// A PCM RIFF WAVE image around the given sample bytes.
inline std::vector<unsigned char> waveImage(unsigned int rate, unsigned int bits, unsigned int channels,
                                            const std::vector<unsigned char>& samples) {
    return zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(channels, rate, bits)),
                           zolWave::chunk("data", samples)});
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

// How the waveform driver lays out its ring of ~30 ms blocks and describes the format to
// the device. Header-only so the arithmetic can be checked on its own.
#ifndef ZOL_WAVE_RING_HPP
#define ZOL_WAVE_RING_HPP

#include "driver/zolAudioFormat.hpp"
#include "platform/zolWaveOut.hpp"

struct zolRingGeometry {
    unsigned int bufferCount;
    unsigned int frameBytes;
    unsigned int bufferBytes;
    unsigned int totalBytes;
};

const unsigned int ZOL_BLOCK_MS = 30;
const unsigned int ZOL_MIN_BLOCKS = 4;
const unsigned int ZOL_MAX_BLOCKS = 32;

// Unsigned 32-bit arithmetic with truncating division throughout; spec must be valid.
inline zolRingGeometry zolComputeRingGeometry(const AudioSpec& spec, unsigned int bufferFrames) {
    zolRingGeometry ring;
    const unsigned int ms = bufferFrames * 1000u / spec.rate;
    ring.bufferCount = ms / ZOL_BLOCK_MS;
    if (ring.bufferCount < ZOL_MIN_BLOCKS) ring.bufferCount = ZOL_MIN_BLOCKS;
    if (ring.bufferCount > ZOL_MAX_BLOCKS) ring.bufferCount = ZOL_MAX_BLOCKS;
    ring.frameBytes = zolFrameBytes(spec);
    // 30 ms of frames, truncated, rounded up to a multiple of 8 bytes: whole frames in every format.
    ring.bufferBytes = (spec.rate * ring.frameBytes * ZOL_BLOCK_MS / 1000u + 7u) & ~7u;
    ring.totalBytes = ring.bufferCount * ring.bufferBytes;
    return ring;
}

inline zolPcmFormat zolWaveFormatOf(const AudioSpec& spec) {
    zolPcmFormat format;
    format.channels = static_cast<unsigned short>(spec.channels);
    format.samplesPerSec = spec.rate;
    format.bitsPerSample = zolIs16Bit(spec) ? 16 : 8;
    format.blockAlign = static_cast<unsigned short>(spec.channels * format.bitsPerSample / 8);
    format.avgBytesPerSec = spec.rate * format.blockAlign;
    return format;
}

#endif

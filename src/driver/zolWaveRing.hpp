// How the waveform driver lays out its ring of blocks (30 ms unless the host asks for
// shorter ones) and describes the format to the device. Header-only so the arithmetic can be checked on its own.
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
const unsigned int ZOL_MIN_BLOCK_MS = 2;
const unsigned int ZOL_MIN_BLOCKS = 4;
const unsigned int ZOL_MAX_BLOCKS = 32;

// A requested block length within what the ring supports.
inline unsigned int zolClampBlockMs(unsigned int blockMs) {
    if (blockMs < ZOL_MIN_BLOCK_MS) return ZOL_MIN_BLOCK_MS;
    if (blockMs > ZOL_BLOCK_MS) return ZOL_BLOCK_MS;
    return blockMs;
}

// Unsigned 32-bit arithmetic with truncating division throughout; spec must be valid and
// blockMs within 2..30.
inline zolRingGeometry zolComputeRingGeometry(const AudioSpec& spec, unsigned int bufferFrames,
                                              unsigned int blockMs = ZOL_BLOCK_MS) {
    zolRingGeometry ring;
    const unsigned int ms = bufferFrames * 1000u / spec.rate;
    ring.bufferCount = ms / blockMs;
    if (ring.bufferCount < ZOL_MIN_BLOCKS) ring.bufferCount = ZOL_MIN_BLOCKS;
    if (ring.bufferCount > ZOL_MAX_BLOCKS) ring.bufferCount = ZOL_MAX_BLOCKS;
    ring.frameBytes = zolFrameBytes(spec);
    // blockMs of frames, truncated, rounded up to a multiple of 8 bytes: whole frames in every format.
    ring.bufferBytes = (spec.rate * ring.frameBytes * blockMs / 1000u + 7u) & ~7u;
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

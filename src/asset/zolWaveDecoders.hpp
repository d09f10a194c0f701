// Decoders that turn the data chunk of an encoding the mixer cannot read into signed 16-bit
// little-endian samples, once, at load time. MS-ADPCM keeps its own steps in zolSound.
#ifndef ZOL_ASSET_WAVE_DECODERS_HPP
#define ZOL_ASSET_WAVE_DECODERS_HPP

#include <stdint.h>

#include "asset/zolWaveEncoding.hpp"
#include "zolWaveFormat.hpp"

// The decoded samples: a buffer from malloc that the caller frees, at least one byte long so
// that a sound of no frames still counts as loaded.
struct zolDecodedSamples {
    unsigned char* data = nullptr;
    uint32_t bytes = 0;
};

// Sample for sample (G.711, 24- and 32-bit integers, floats): whole frames of channels
// samples. 0, or -10 when the output cannot be allocated.
int zolDecodeSampleWise(zolWaveEncoding encoding, unsigned int channels, const unsigned char* in, uint32_t bytes,
                        zolDecodedSamples* out);

// IMA ADPCM in the Microsoft block layout. 0; -100 for a block layout that cannot be
// decoded; -10 when the output cannot be allocated.
int zolDecodeImaAdpcm(const struct_WaveHeader& format, const unsigned char* in, uint32_t bytes,
                      zolDecodedSamples* out);

// Stores one decoded sample as signed 16-bit little-endian; returns the byte after it.
inline unsigned char* zolPutSample16(unsigned char* out, int sample) {
    out[0] = static_cast<unsigned char>(sample & 0xFF);
    out[1] = static_cast<unsigned char>((sample >> 8) & 0xFF);
    return out + 2;
}

// A buffer for bytes of output (one byte when there are none), or null.
unsigned char* zolAllocateDecoded(uint64_t bytes);

#endif

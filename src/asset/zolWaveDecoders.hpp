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

// The parts of it that a stream reads a block at a time. The layout check: 0 or -100. The
// frames of bytes of data. One block (a whole one, or the shorter last one) into frames of
// 16-bit output; returns the frames written.
int zolCheckImaLayout(const struct_WaveHeader& format);
uint64_t zolImaFrames(const struct_WaveHeader& format, uint32_t bytes);
uint32_t zolDecodeImaBlock(const unsigned char* in, uint32_t bytes, unsigned int channels, uint32_t framesPerBlock,
                           unsigned char* out);

// MS-ADPCM, a block at a time (zolSound keeps the steps it is built from): whether a format's
// blocks can be decoded (7 coefficient pairs, 1 or 2 channels, blocks that hold their header
// and codes), and one whole block of format.wSamplesPerBlock frames into 16-bit output; false
// for a block whose header names no coefficient pair.
bool zolMsAdpcmLayoutFits(const struct_WaveHeader& format);
bool zolDecodeMsAdpcmBlock(const struct_WaveHeader& format, const unsigned char* in, unsigned char* out);

// Sample for sample as zolDecodeSampleWise, samples of them, into out.
void zolDecodeSamples(zolWaveEncoding encoding, const unsigned char* in, size_t samples, unsigned char* out);
// The bytes one sample of a sample-wise encoding takes.
unsigned int zolSampleBytesOf(zolWaveEncoding encoding);

// Stores one decoded sample as signed 16-bit little-endian; returns the byte after it.
inline unsigned char* zolPutSample16(unsigned char* out, int sample) {
    out[0] = static_cast<unsigned char>(sample & 0xFF);
    out[1] = static_cast<unsigned char>((sample >> 8) & 0xFF);
    return out + 2;
}

// A buffer for bytes of output (one byte when there are none), or null.
unsigned char* zolAllocateDecoded(uint64_t bytes);

#endif

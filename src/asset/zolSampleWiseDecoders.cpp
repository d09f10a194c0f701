// G.711 expansion and the narrowing of wide integer and float samples to 16 bits.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "asset/zolWaveDecoders.hpp"
#include "zolConstants.h"

namespace {

// ITU-T G.711 expansion of one mu-law code (the 14-bit value scaled to 16 bits).
constexpr int16_t expandMuLaw(unsigned int code) {
    const unsigned int u = ~code & 0xFF;
    const int magnitude = static_cast<int>((((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4)) - 0x84;
    return static_cast<int16_t>(u & 0x80 ? -magnitude : magnitude);
}

// ITU-T G.711 expansion of one A-law code (the 13-bit value scaled to 16 bits).
constexpr int16_t expandALaw(unsigned int code) {
    const unsigned int a = (code ^ 0x55) & 0xFF;
    const unsigned int segment = (a & 0x70) >> 4;
    int magnitude = static_cast<int>((a & 0x0F) << 4);
    magnitude = segment == 0 ? magnitude + 8 : (magnitude + 0x108) << (segment - 1);
    return static_cast<int16_t>(a & 0x80 ? magnitude : -magnitude);
}

struct ExpansionTable {
    int16_t value[256];
};

template <int16_t (*expand)(unsigned int)> constexpr ExpansionTable makeTable() {
    ExpansionTable table{};
    for (unsigned int code = 0; code < 256; ++code) table.value[code] = expand(code);
    return table;
}

constexpr ExpansionTable muLawTable = makeTable<expandMuLaw>();
constexpr ExpansionTable aLawTable = makeTable<expandALaw>();

int16_t saturate(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// Rounds to nearest, half to even, in integers: value / 2^shift.
int16_t narrow(int64_t value, unsigned int shift) {
    const int64_t half = int64_t(1) << (shift - 1);
    const int64_t remainder = value & ((int64_t(1) << shift) - 1);
    int64_t quotient = value >> shift; // floor
    if (remainder > half || (remainder == half && (quotient & 1))) ++quotient;
    return saturate(quotient);
}

// Full scale is 1.0; outside -1..1 clips, NaN is silence; rounds to nearest, half to even.
int16_t narrowFloat(double x) {
    if (x != x) return 0;
    const double v = x * 32768.0;
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    double rounded = floor(v + 0.5);
    if (rounded - v == 0.5 && fmod(rounded, 2.0) != 0.0) rounded -= 1.0;
    return static_cast<int16_t>(rounded);
}

int32_t le24(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0] << 8 | p[1] << 16 | static_cast<uint32_t>(p[2]) << 24)) >> 8;
}

int32_t le32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

float leFloat(const unsigned char* p) {
    const uint32_t bits = static_cast<uint32_t>(le32(p));
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

double leDouble(const unsigned char* p) {
    const uint64_t bits = static_cast<uint32_t>(le32(p)) | static_cast<uint64_t>(static_cast<uint32_t>(le32(p + 4))) << 32;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

int16_t decodeOne(zolWaveEncoding encoding, const unsigned char* p) {
    switch (encoding) {
    case zolWaveEncoding::muLaw: return muLawTable.value[*p];
    case zolWaveEncoding::aLaw: return aLawTable.value[*p];
    case zolWaveEncoding::pcm24: return narrow(le24(p), 8);
    case zolWaveEncoding::pcm32: return narrow(le32(p), 16);
    case zolWaveEncoding::float32: return narrowFloat(leFloat(p));
    default: return narrowFloat(leDouble(p));
    }
}

} // namespace

unsigned int zolSampleBytesOf(zolWaveEncoding encoding) {
    switch (encoding) {
    case zolWaveEncoding::pcm24: return 3;
    case zolWaveEncoding::pcm32:
    case zolWaveEncoding::float32: return 4;
    case zolWaveEncoding::float64: return 8;
    default: return 1; // G.711
    }
}

void zolDecodeSamples(zolWaveEncoding encoding, const unsigned char* in, size_t samples, unsigned char* out) {
    const unsigned int step = zolSampleBytesOf(encoding);
    for (size_t i = 0; i < samples; ++i, in += step) out = zolPutSample16(out, decodeOne(encoding, in));
}

unsigned char* zolAllocateDecoded(uint64_t bytes) {
    if (bytes > UINT32_MAX) return nullptr;
    return static_cast<unsigned char*>(malloc(bytes ? static_cast<size_t>(bytes) : 1));
}

int zolDecodeSampleWise(zolWaveEncoding encoding, unsigned int channels, const unsigned char* in, uint32_t bytes,
                        zolDecodedSamples* out) {
    const uint32_t samples = bytes / (zolSampleBytesOf(encoding) * channels) * channels;
    unsigned char* const data = zolAllocateDecoded(uint64_t(samples) * 2);
    if (!data) return ZOL_ERROR_NO_MEMORY;
    zolDecodeSamples(encoding, in, samples, data);
    out->data = data;
    out->bytes = samples * 2;
    return ZOL_OK;
}

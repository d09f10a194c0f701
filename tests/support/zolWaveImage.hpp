// Builds RIFF WAVE images byte by byte, for tests, benchmarks and fuzz seeds.
#ifndef ZOL_WAVE_IMAGE_HPP
#define ZOL_WAVE_IMAGE_HPP

#include <stdint.h>

#include <string>
#include <vector>

namespace zolWave {

typedef std::vector<unsigned char> Bytes;

inline void put16(Bytes& out, unsigned int v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

inline void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline void putId(Bytes& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(id[i]));
}

// The fmt body of PCM data: 16 bytes, or 18 or 20 with zero cbSize and padding.
inline Bytes pcmFormat(unsigned int channels, unsigned int rate, unsigned int bits, unsigned int tag = 1,
                       unsigned int size = 16) {
    Bytes body;
    put16(body, tag);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * channels * bits / 8);
    put16(body, channels * bits / 8);
    put16(body, bits);
    body.resize(size, 0);
    return body;
}

// The fmt body of MS-ADPCM data with the format's standard seven coefficient pairs.
inline Bytes adpcmFormat(unsigned int channels, unsigned int rate, unsigned int blockAlign,
                         unsigned int samplesPerBlock, unsigned int coefficientCount = 7) {
    static const int pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    Bytes body;
    put16(body, 2);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * blockAlign / (samplesPerBlock ? samplesPerBlock : 1));
    put16(body, blockAlign);
    put16(body, 4);
    put16(body, 32);
    put16(body, samplesPerBlock);
    put16(body, coefficientCount);
    for (const auto& pair : pairs) {
        put16(body, static_cast<unsigned int>(pair[0]) & 0xFFFF);
        put16(body, static_cast<unsigned int>(pair[1]) & 0xFFFF);
    }
    return body;
}

// A chunk with an explicit size field (which need not match the body), optionally padded.
inline Bytes chunk(const char* id, const Bytes& body, bool pad = false) {
    Bytes out;
    putId(out, id);
    put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && (body.size() & 1)) out.push_back(0);
    return out;
}

inline Bytes chunkWithSize(const char* id, uint32_t size, const Bytes& body) {
    Bytes out;
    putId(out, id);
    put32(out, size);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// "RIFF", size, "WAVE", then the chunks as given.
inline Bytes image(const std::vector<Bytes>& chunks) {
    Bytes out;
    putId(out, "RIFF");
    put32(out, 0);
    putId(out, "WAVE");
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>((riffSize >> (8 * i)) & 0xFF);
    return out;
}

inline Bytes pattern(size_t count, unsigned int seed = 1) {
    Bytes out(count);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(x >> 24);
    }
    return out;
}

} // namespace zolWave

#endif

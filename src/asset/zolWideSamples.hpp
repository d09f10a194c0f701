// Module samples at 16 bits for the quality modes, which mix replays with the sound voices'
// kernels: two little-endian bytes a frame, as 16-bit sound data is laid out.
#ifndef ZOL_ASSET_WIDE_SAMPLES_HPP
#define ZOL_ASSET_WIDE_SAMPLES_HPP

#include <stddef.h>
#include <stdint.h>

// Frame i of a wide copy: two little-endian bytes at half the scale of 16-bit data, so that a
// signed 8-bit sample s is s x 128, the weight the replay gives it.
inline void zolPutWideFrame(unsigned char* wide, size_t i, int32_t halfScale) {
    wide[2 * i] = static_cast<unsigned char>(halfScale & 0xFF);
    wide[2 * i + 1] = static_cast<unsigned char>((halfScale >> 8) & 0xFF);
}

// Widens size signed 8-bit samples into 2 x size bytes.
inline void zolWidenSamples(const unsigned char* image, size_t size, unsigned char* wide) {
    for (size_t i = 0; i < size; ++i) zolPutWideFrame(wide, i, static_cast<signed char>(image[i]) * 128);
}

#endif

// The fixed-point steps the bus effects share. Lines and filter states hold samples at the
// mixer's sum scale (a full-scale 16-bit sample at unit gain is 2^22), saturated well inside
// 32 bits, so that products with Q15 coefficients fit 64 bits and nothing wraps.
#ifndef ZOL_EFFECT_MATH_HPP
#define ZOL_EFFECT_MATH_HPP

#include <stdint.h>

// The output rate up to which the effects' lines grow with the rate: past it they keep the
// length they have there, so that a bus's memory stays bounded (about 2 MB) at any rate.
constexpr unsigned int zolEffectRateLimit = 192000;

// 256 times a full-scale sample: far above anything a bus is fed, well below overflow.
constexpr int32_t zolEffectLimit = 1 << 30;

inline int32_t zolSaturateLine(int64_t v) {
    return v > zolEffectLimit ? zolEffectLimit : (v < -zolEffectLimit ? -zolEffectLimit : static_cast<int32_t>(v));
}

inline int64_t zolQ15(int32_t sample, int32_t coefficient) {
    return (static_cast<int64_t>(sample) * coefficient) >> 15;
}

// A one-pole low-pass: the input weighs 1 - damping, the last output damping; unit gain at DC.
inline int32_t zolOnePole(int32_t in, int32_t last, int32_t damping) {
    return static_cast<int32_t>((static_cast<int64_t>(in) * (32768 - damping) + static_cast<int64_t>(last) * damping) >> 15);
}

#endif

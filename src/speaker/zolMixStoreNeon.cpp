// The store passes with NEON. The saturating narrowing shifts are exactly the arithmetic shift
// and clamp of the plain pass; bytes are stored through byte vectors, so any output alignment
// is fine.
#include "speaker/zolMixKernels.hpp"

#if ZOL_MIX_NEON
#include <arm_neon.h>

namespace {
// Loads four sums and clears them.
inline int32x4_t load4(int32_t* p) {
    const int32x4_t sums = vld1q_s32(p);
    vst1q_s32(p, vdupq_n_s32(0));
    return sums;
}

// Eight sums as 16-bit samples.
inline int16x8_t samples16(int32_t* p) {
    return vcombine_s16(vqshrn_n_s32(load4(p), 7), vqshrn_n_s32(load4(p + 4), 7));
}

// Eight sums as signed 8-bit samples.
inline int8x8_t samples8(int32_t* p) {
    return vqmovn_s16(vcombine_s16(vqshrn_n_s32(load4(p), 15), vqshrn_n_s32(load4(p + 4), 15)));
}

inline void storeUnsigned8(unsigned char* out, int8x16_t v) {
    vst1q_u8(out, veorq_u8(vreinterpretq_u8_s8(v), vdupq_n_u8(0x80)));
}

// The frames from first on, by the plain pass.
inline void storeTail(bool output16, bool stereo, int32_t* left, int32_t* right, unsigned int first,
                      unsigned int frames, unsigned char* out) {
    const unsigned int frameBytes = (output16 ? 2 : 1) * (stereo ? 2 : 1);
    zolGenericStore(output16, stereo)(left + first, stereo ? right + first : nullptr, frames - first,
                                      out + first * frameBytes);
}

void storeMono16(int32_t* left, int32_t*, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) vst1q_u8(out + 2 * i, vreinterpretq_u8_s16(samples16(left + i)));
    storeTail(true, false, left, nullptr, i, frames, out);
}

void storeStereo16(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const int16x8_t l = samples16(left + i);
        const int16x8_t r = samples16(right + i);
        vst1q_u8(out + 4 * i, vreinterpretq_u8_s16(vzip1q_s16(l, r)));
        vst1q_u8(out + 4 * i + 16, vreinterpretq_u8_s16(vzip2q_s16(l, r)));
    }
    storeTail(true, true, left, right, i, frames, out);
}

void storeMono8(int32_t* left, int32_t*, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 16 <= frames; i += 16) storeUnsigned8(out + i, vcombine_s8(samples8(left + i), samples8(left + i + 8)));
    storeTail(false, false, left, nullptr, i, frames, out);
}

void storeStereo8(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const int8x8_t l = samples8(left + i);
        const int8x8_t r = samples8(right + i);
        storeUnsigned8(out + 2 * i, vcombine_s8(vzip1_s8(l, r), vzip2_s8(l, r)));
    }
    storeTail(false, true, left, right, i, frames, out);
}

const zolStoreFn stores[2][2] = {
    {storeMono8, storeStereo8},
    {storeMono16, storeStereo16},
};
} // namespace

zolStoreFn zolNeonStore(bool output16Bit, bool outputStereo) { return stores[output16Bit][outputStereo]; }
#endif

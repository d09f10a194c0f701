// The store pass: sums shifted down (arithmetic, toward minus infinity), clamped to the output
// range and written as 16-bit signed little-endian or 8-bit unsigned samples. The saturating
// packs of SSE2 and AVX2 are exactly that clamp.
#include "speaker/zolMixKernels.hpp"

#if ZOL_MIX_X86
#include <immintrin.h>
#endif

namespace {
inline int32_t clampShifted(int32_t sum, int shift, int32_t low, int32_t high) {
    const int32_t v = sum >> shift;
    return v < low ? low : (v > high ? high : v);
}

inline void put16(unsigned char* p, int32_t sum) {
    const int32_t v = clampShifted(sum, 7, -32768, 32767);
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

inline void put8(unsigned char* p, int32_t sum) {
    *p = static_cast<unsigned char>(clampShifted(sum, 15, -128, 127) + 128);
}

// Frames first .. frames - 1 in plain C++.
template <bool Output16, bool Stereo>
void storeFrames(int32_t* left, int32_t* right, unsigned int first, unsigned int frames, unsigned char* out) {
    constexpr unsigned int frameBytes = (Output16 ? 2 : 1) * (Stereo ? 2 : 1);
    for (unsigned int i = first; i < frames; ++i) {
        unsigned char* p = out + i * frameBytes;
        if (Output16) {
            put16(p, left[i]);
            if (Stereo) put16(p + 2, right[i]);
        } else {
            put8(p, left[i]);
            if (Stereo) put8(p + 1, right[i]);
        }
        left[i] = 0;
        if (Stereo) right[i] = 0;
    }
}

template <bool Output16, bool Stereo>
void storeGeneric(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    storeFrames<Output16, Stereo>(left, right, 0, frames, out);
}

const zolStoreFn genericStores[2][2] = {
    {storeGeneric<false, false>, storeGeneric<false, true>},
    {storeGeneric<true, false>, storeGeneric<true, true>},
};

#if ZOL_MIX_X86
// Loads four sums and clears them.
inline __m128i load4(int32_t* p) {
    __m128i* v = reinterpret_cast<__m128i*>(p);
    const __m128i sums = _mm_loadu_si128(v);
    _mm_storeu_si128(v, _mm_setzero_si128());
    return sums;
}
inline void store16(unsigned char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Four stereo frames as eight interleaved 16-bit values, left first.
inline __m128i interleave4(int32_t* left, int32_t* right, int shift) {
    const __m128i l = _mm_srai_epi32(load4(left), shift);
    const __m128i r = _mm_srai_epi32(load4(right), shift);
    return _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
}

void storeSse2Mono16(int32_t* left, int32_t*, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8)
        store16(out + 2 * i, _mm_packs_epi32(_mm_srai_epi32(load4(left + i), 7), _mm_srai_epi32(load4(left + i + 4), 7)));
    storeFrames<true, false>(left, nullptr, i, frames, out);
}

void storeSse2Stereo16(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 4 <= frames; i += 4) store16(out + 4 * i, interleave4(left + i, right + i, 7));
    storeFrames<true, true>(left, right, i, frames, out);
}

void storeSse2Mono8(int32_t* left, int32_t*, unsigned int frames, unsigned char* out) {
    const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
    unsigned int i = 0;
    for (; i + 16 <= frames; i += 16) {
        const __m128i a = _mm_packs_epi32(_mm_srai_epi32(load4(left + i), 15), _mm_srai_epi32(load4(left + i + 4), 15));
        const __m128i b =
            _mm_packs_epi32(_mm_srai_epi32(load4(left + i + 8), 15), _mm_srai_epi32(load4(left + i + 12), 15));
        store16(out + i, _mm_xor_si128(_mm_packs_epi16(a, b), offset));
    }
    storeFrames<false, false>(left, nullptr, i, frames, out);
}

void storeSse2Stereo8(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m128i a = interleave4(left + i, right + i, 15);
        const __m128i b = interleave4(left + i + 4, right + i + 4, 15);
        store16(out + 2 * i, _mm_xor_si128(_mm_packs_epi16(a, b), offset));
    }
    storeFrames<false, true>(left, right, i, frames, out);
}

const zolStoreFn sse2Stores[2][2] = {
    {storeSse2Mono8, storeSse2Stereo8},
    {storeSse2Mono16, storeSse2Stereo16},
};

// Eight stereo frames a step: within each 128-bit lane the packs keep frame order.
ZOL_TARGET_AVX2 inline __m256i load8(int32_t* p) {
    __m256i* v = reinterpret_cast<__m256i*>(p);
    const __m256i sums = _mm256_loadu_si256(v);
    _mm256_storeu_si256(v, _mm256_setzero_si256());
    return sums;
}

ZOL_TARGET_AVX2 void storeAvx2Stereo16(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256i l = _mm256_srai_epi32(load8(left + i), 7);
        const __m256i r = _mm256_srai_epi32(load8(right + i), 7);
        const __m256i packed = _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), packed);
    }
    storeFrames<true, true>(left, right, i, frames, out);
}
#endif
} // namespace

zolStoreFn zolGenericStore(bool output16Bit, bool outputStereo) { return genericStores[output16Bit][outputStereo]; }

#if ZOL_MIX_X86
zolStoreFn zolSse2Store(bool output16Bit, bool outputStereo) { return sse2Stores[output16Bit][outputStereo]; }

zolStoreFn zolAvx2Store(bool output16Bit, bool outputStereo) {
    return output16Bit && outputStereo ? storeAvx2Stereo16 : sse2Stores[output16Bit][outputStereo];
}
#endif

void zolStoreWide(const int64_t* left, const int64_t* right, unsigned int frames, bool output16Bit, bool outputStereo,
                  unsigned char* out) {
    const unsigned int channels = outputStereo ? 2 : 1;
    for (unsigned int i = 0; i < frames; ++i) {
        for (unsigned int c = 0; c < channels; ++c) {
            const int64_t sum = c == 0 ? left[i] : right[i];
            if (output16Bit) {
                const int64_t v = sum >> 7;
                const int32_t clamped = v < -32768 ? -32768 : (v > 32767 ? 32767 : static_cast<int32_t>(v));
                unsigned char* p = out + (i * channels + c) * 2;
                p[0] = static_cast<unsigned char>(clamped & 0xFF);
                p[1] = static_cast<unsigned char>((clamped >> 8) & 0xFF);
            } else {
                const int64_t v = sum >> 15;
                const int32_t clamped = v < -128 ? -128 : (v > 127 ? 127 : static_cast<int32_t>(v));
                out[i * channels + c] = static_cast<unsigned char>(clamped + 128);
            }
        }
    }
}

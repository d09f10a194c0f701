// The SSE2 kernel set: the plain accumulate loops with vector store passes. The saturating
// packs are exactly the plain pass's shift and clamp; the frames past the last full vector take
// the plain pass.
#include "speaker/zolMixLoops.hpp"

#if ZOL_MIX_X86
#include <immintrin.h>

namespace {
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

void storeSse2Mono16(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8)
        store16(out + 2 * i, _mm_packs_epi32(_mm_srai_epi32(load4(left + i), 7), _mm_srai_epi32(load4(left + i + 4), 7)));
    storeFrames<true, false, true>(left, right, i, frames, out);
}

void storeSse2Stereo16(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 4 <= frames; i += 4) store16(out + 4 * i, interleave4(left + i, right + i, 7));
    storeFrames<true, true, true>(left, right, i, frames, out);
}

void storeSse2Mono8(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
    unsigned int i = 0;
    for (; i + 16 <= frames; i += 16) {
        const __m128i a = _mm_packs_epi32(_mm_srai_epi32(load4(left + i), 15), _mm_srai_epi32(load4(left + i + 4), 15));
        const __m128i b =
            _mm_packs_epi32(_mm_srai_epi32(load4(left + i + 8), 15), _mm_srai_epi32(load4(left + i + 12), 15));
        store16(out + i, _mm_xor_si128(_mm_packs_epi16(a, b), offset));
    }
    storeFrames<false, false, true>(left, right, i, frames, out);
}

void storeSse2Stereo8(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m128i a = interleave4(left + i, right + i, 15);
        const __m128i b = interleave4(left + i + 4, right + i + 4, 15);
        store16(out + 2 * i, _mm_xor_si128(_mm_packs_epi16(a, b), offset));
    }
    storeFrames<false, true, true>(left, right, i, frames, out);
}

const zolStoreFn sse2Stores[2][2] = {
    {storeSse2Mono8, storeSse2Stereo8},
    {storeSse2Mono16, storeSse2Stereo16},
};
} // namespace

zolStoreFn zolSse2Store(bool output16Bit, bool outputStereo) { return sse2Stores[output16Bit][outputStereo]; }
#endif

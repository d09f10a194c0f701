// The AVX2 kernel set. Its accumulate loops take eight output frames at a time: every source
// format is widened to one 32-bit lane per frame holding its two 16-bit samples, so one
// multiply-add of sample pairs by weight pairs gives a frame's whole contribution to one side.
#include "speaker/zolMixLoops.hpp"

#if ZOL_MIX_X86
#include <immintrin.h>

namespace {
// Extra source frames past a gathered frame that a 4-byte gather touches, by format.
constexpr uint32_t gatherSlack[4] = {3, 1, 1, 0};

// Eight frames from source frame first on, one lane each. For step 256 or less, eight output
// frames never reach further than seven frames past the first one they read.
template <zolMixSource Source>
ZOL_TARGET_AVX2 inline __m256i loadWindow(const unsigned char* data, uint32_t first) {
    const uintptr_t f = first;
    switch (Source) {
    case zolSource8Mono: {
        const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + f)));
        return _mm256_xor_si256(_mm256_slli_epi32(bytes, 8), _mm256_set1_epi32(0x8000));
    }
    case zolSource8Stereo: {
        const __m256i bytes = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * f)));
        return _mm256_xor_si256(_mm256_slli_epi16(bytes, 8), _mm256_set1_epi16(static_cast<short>(0x8000)));
    }
    case zolSource16Mono:
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 2 * f)));
    case zolSource16Stereo:
    default:
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 4 * f));
    }
}

// The frames at eight arbitrary indices.
template <zolMixSource Source>
ZOL_TARGET_AVX2 inline __m256i gatherFrames(const unsigned char* data, __m256i frames) {
    const int* base = reinterpret_cast<const int*>(data);
    switch (Source) {
    case zolSource8Mono: {
        const __m256i bytes = _mm256_and_si256(_mm256_i32gather_epi32(base, frames, 1), _mm256_set1_epi32(0xFF));
        return _mm256_xor_si256(_mm256_slli_epi32(bytes, 8), _mm256_set1_epi32(0x8000));
    }
    case zolSource8Stereo: {
        const __m256i pairs = _mm256_i32gather_epi32(base, frames, 2);
        const __m256i low = _mm256_slli_epi32(_mm256_and_si256(pairs, _mm256_set1_epi32(0xFF)), 8);
        const __m256i high = _mm256_slli_epi32(_mm256_and_si256(pairs, _mm256_set1_epi32(0xFF00)), 16);
        return _mm256_xor_si256(_mm256_or_si256(low, high), _mm256_set1_epi32(static_cast<int>(0x80008000u)));
    }
    case zolSource16Mono:
        return _mm256_and_si256(_mm256_i32gather_epi32(base, frames, 2), _mm256_set1_epi32(0xFFFF));
    case zolSource16Stereo:
    default:
        return _mm256_i32gather_epi32(base, frames, 4);
    }
}

ZOL_TARGET_AVX2 inline __m256i weightPair(int32_t first, int32_t second) {
    return _mm256_set1_epi32(static_cast<int>(static_cast<uint16_t>(first) | (static_cast<uint32_t>(second) << 16)));
}

template <bool StereoOut>
ZOL_TARGET_AVX2 inline void addFrames(__m256i frames, __m256i weightsLeft, __m256i weightsRight, int32_t* left,
                                      int32_t* right) {
    __m256i* l = reinterpret_cast<__m256i*>(left);
    _mm256_storeu_si256(l, _mm256_add_epi32(_mm256_loadu_si256(l), _mm256_madd_epi16(frames, weightsLeft)));
    if (StereoOut) {
        __m256i* r = reinterpret_cast<__m256i*>(right);
        _mm256_storeu_si256(r, _mm256_add_epi32(_mm256_loadu_si256(r), _mm256_madd_epi16(frames, weightsRight)));
    }
}

// The loops of this set, one per source format and output channel count.
struct Avx2Loops {
    template <zolMixSource Source, bool StereoOut>
    static ZOL_TARGET_AVX2 void accumulate(const zolMixRun& run, const zolMixGains& g, int32_t* left, int32_t* right) {
        const __m256i weightsLeft = weightPair(g.left0, g.left1);
        const __m256i weightsRight = weightPair(g.right0, g.right1);
        // Locals: the sums are stored through pointers that could otherwise alias the run.
        const unsigned char* const data = run.data;
        const uint32_t step = run.step;
        const uint32_t lastFrame = run.lastFrame;
        const unsigned int count = run.count;
        const __m256i laneOffsets =
            _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int>(step)));
        const uint32_t blockAdvance = 8 * step;
        uint32_t position = run.cursor;
        unsigned int i = 0;
        if (step <= 256) {
            for (; i + 8 <= count; i += 8, position += blockAdvance) {
                const uint32_t first = position >> 8;
                if (first + 7 > lastFrame) break;
                const __m256i fraction = _mm256_set1_epi32(static_cast<int>(position & 0xFF));
                const __m256i lanes = _mm256_srli_epi32(_mm256_add_epi32(fraction, laneOffsets), 8);
                const __m256i frames = _mm256_permutevar8x32_epi32(loadWindow<Source>(data, first), lanes);
                addFrames<StereoOut>(frames, weightsLeft, weightsRight, left + i, right + i);
            }
        } else {
            // Within a run the cursor stays below the end, so position + 7 x step cannot wrap.
            for (; i + 8 <= count; i += 8, position += blockAdvance) {
                if (((position + 7 * step) >> 8) + gatherSlack[Source] > lastFrame) break;
                const __m256i indices =
                    _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(position)), laneOffsets), 8);
                addFrames<StereoOut>(gatherFrames<Source>(data, indices), weightsLeft, weightsRight, left + i, right + i);
            }
        }
        accumulateFrames<Source, StereoOut>(run, i, g, left, right);
    }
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
    storeFrames<true, true, true>(left, right, i, frames, out);
}
} // namespace

zolAccumulateFn zolAvx2Accumulate(zolMixSource source, bool stereoOut) {
    return zolAccumulateLoop<Avx2Loops>(source, stereoOut);
}

// Only the 16-bit stereo pass gains from the wider registers; the others are those of SSE2.
zolStoreFn zolAvx2Store(bool output16Bit, bool outputStereo) {
    return output16Bit && outputStereo ? storeAvx2Stereo16 : zolSse2Store(output16Bit, outputStereo);
}
#endif

// The SSE2 kernel set: the plain accumulate loops with vector store passes, and band-limited
// loops for the table read as it stands. The saturating packs are exactly the plain pass's shift
// and clamp; the frames past the last full vector take the plain pass.
#include "speaker/zolSincLoops.hpp"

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

// One frame's tap products over four lanes for each half, from its window at x1 and x2.
template <bool StereoData>
inline void sincHalvesSse2(const int16_t* row, const int16_t* x1, const int16_t* x2, __m128i& first1,
                           __m128i& second1, __m128i& first2, __m128i& second2) {
    first1 = second1 = first2 = second2 = _mm_setzero_si128();
    for (unsigned int j = 0; j < zolSincBaseTaps; j += 16) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 8));
        first1 = _mm_add_epi32(first1, _mm_madd_epi16(c0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x1 + j))));
        second1 = _mm_add_epi32(second1, _mm_madd_epi16(c1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x1 + j + 8))));
        if (StereoData) {
            first2 = _mm_add_epi32(first2, _mm_madd_epi16(c0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x2 + j))));
            second2 =
                _mm_add_epi32(second2, _mm_madd_epi16(c1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x2 + j + 8))));
        }
    }
}

// Four frames' lanes added up: lane k of the result is the sum of frames[k]'s lanes.
inline __m128i sumFour(const __m128i* frames) {
    const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(frames[0], frames[1]), _mm_unpackhi_epi32(frames[0], frames[1]));
    const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(frames[2], frames[3]), _mm_unpackhi_epi32(frames[2], frames[3]));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}

// zolSincSample of four frames' halves, as 16-bit samples in the low four lanes (the pack's
// saturation is the clamp).
inline __m128i sincSamplesSse2(const __m128i* firstHalves, const __m128i* secondHalves) {
    const __m128i sums = _mm_add_epi32(_mm_srai_epi32(sumFour(firstHalves), 1), _mm_srai_epi32(sumFour(secondHalves), 1));
    const __m128i v = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(0x2000)), 14);
    return _mm_packs_epi32(v, v);
}

// Gains of at most 128 as the 16-bit halves of a lane, for a multiply-add of sample pairs.
inline __m128i gainPair(int32_t first, int32_t second) {
    return _mm_set1_epi32(static_cast<int>(static_cast<uint16_t>(first) | (static_cast<uint32_t>(second) << 16)));
}

inline void addSums(int32_t* sums, __m128i v) {
    __m128i* p = reinterpret_cast<__m128i*>(sums);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), v));
}

template <zolMixSource Source, bool StereoOut>
void sincFramesSse2(const SincStretch& s, const zolMixGains& g, int32_t* left, int32_t* right) {
    constexpr bool stereoData = isStereoSource(Source);
    const __m128i gainsLeft = gainPair(g.left0, stereoData ? g.left1 : 0);
    const __m128i gainsRight = gainPair(g.right0, stereoData ? g.right1 : 0);
    uint64_t position = s.position;
    unsigned int n = 0;
    for (; n + 4 <= s.count; n += 4) {
        __m128i first1[4], second1[4], first2[4], second2[4];
        for (unsigned int k = 0; k < 4; ++k, position += s.step) {
            const size_t at = static_cast<size_t>(static_cast<int64_t>(position >> 32) - s.origin);
            sincHalvesSse2<stereoData>(zolSincRowOf(s.table, static_cast<uint32_t>(position)), s.window.first + at,
                                       s.window.second + at, first1[k], second1[k], first2[k], second2[k]);
        }
        const __m128i samples1 = sincSamplesSse2(first1, second1);
        const __m128i samples2 = stereoData ? sincSamplesSse2(first2, second2) : _mm_setzero_si128();
        // Each frame's two samples side by side, weighed by a side's two gains at once.
        const __m128i pairs = _mm_unpacklo_epi16(samples1, samples2);
        addSums(left + s.first + n, _mm_madd_epi16(pairs, gainsLeft));
        if (StereoOut) addSums(right + s.first + n, _mm_madd_epi16(pairs, gainsRight));
    }
    sincStretchFrames<Source, StereoOut>(s, n, g, left, right);
}

struct Sse2SincStretch {
    // Mono sources eight frames at a time; stereo ones frame by frame.
    template <zolMixSource Source>
    static void convert(const unsigned char* from, unsigned int count, int16_t* first, int16_t* second) {
        unsigned int k = 0;
        if (Source == zolSource16Mono)
            for (; k + 8 <= count; k += 8)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(first + k),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * k)));
        if (Source == zolSource8Mono)
            for (; k + 8 <= count; k += 8) {
                // Each byte as the high byte of a sample, its sign bit flipped.
                const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(first + k),
                                 _mm_xor_si128(_mm_unpacklo_epi8(_mm_setzero_si128(), bytes),
                                               _mm_set1_epi16(static_cast<short>(0x8000))));
            }
        convertWindowFrames<Source>(from + k * bytesPerFrame(Source), count - k, first + k, second + k);
    }

    // The interpolated tables take the plain loop.
    template <zolMixSource Source, bool StereoOut>
    static void frames(const SincStretch& s, const zolMixGains& g, int32_t* left, int32_t* right) {
        if (!s.table.interpolated && s.table.taps == zolSincBaseTaps)
            sincFramesSse2<Source, StereoOut>(s, g, left, right);
        else
            sincStretchFrames<Source, StereoOut>(s, 0, g, left, right);
    }
};

struct Sse2SincLoops {
    template <zolMixSource Source, bool StereoOut>
    static void accumulateSinc(const zolMixSincRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
        accumulateSincFrames<Source, StereoOut, Sse2SincStretch>(run, 0, gains, left, right);
    }
};

const zolStoreFn sse2Stores[2][2] = {
    {storeSse2Mono8, storeSse2Stereo8},
    {storeSse2Mono16, storeSse2Stereo16},
};
} // namespace

zolStoreFn zolSse2Store(bool output16Bit, bool outputStereo) { return sse2Stores[output16Bit][outputStereo]; }

zolAccumulateSincFn zolSse2AccumulateSinc(zolMixSource source, bool stereoOut) {
    return zolAccumulateSincLoop<Sse2SincLoops>(source, stereoOut);
}
#endif

// The NEON kernel set. Its accumulate loops take eight output frames at a time for steps up to
// one source frame per output frame. Eight output frames then read from a window of eight source frames, which
// one load brings in; a table lookup picks each frame's samples, and widening multiply-adds
// give the 32-bit contributions. Larger steps would need a gather, which NEON lacks, so they
// take the plain loop. In the store passes the saturating narrowing shifts are exactly the
// arithmetic shift and clamp of the plain pass; bytes are stored through byte vectors, so any
// output alignment is fine. The band-limited loops weigh eight taps a register, each pair of taps
// summed by a pairwise add of widening products.
#include "speaker/zolSincLoops.hpp"

#if ZOL_MIX_NEON
#include <arm_neon.h>

namespace {
// 8-bit unsigned samples as 16-bit signed ones: (b - 128) x 256.
inline int16x8_t widen8(uint8x8_t bytes) {
    return vreinterpretq_s16_u16(veorq_u16(vshll_n_u8(bytes, 8), vdupq_n_u16(0x8000)));
}

// Picks 16-bit sample k[j] of a window of eight for every lane j.
inline int16x8_t pick16(uint16x8_t window, uint8x16_t pairIndices) {
    return vreinterpretq_s16_u8(vqtbl1q_u8(vreinterpretq_u8_u16(window), pairIndices));
}

// The first (and, for stereo data, the second) sample of the source frames first + k[j].
// Every load reads source frames first .. first + 7 and no further.
template <zolMixSource Source>
inline void pickFrames(const unsigned char* data, uint32_t first, uint8x8_t k, uint8x16_t pairIndices, int16x8_t& s1,
                       int16x8_t& s2) {
    const uintptr_t f = first;
    switch (Source) {
    case zolSource8Mono:
        s1 = widen8(vtbl1_u8(vld1_u8(data + f), k));
        break;
    case zolSource8Stereo: {
        const uint8x8x2_t window = vld2_u8(data + 2 * f);
        s1 = widen8(vtbl1_u8(window.val[0], k));
        s2 = widen8(vtbl1_u8(window.val[1], k));
        break;
    }
    case zolSource16Mono:
        s1 = pick16(vreinterpretq_u16_u8(vld1q_u8(data + 2 * f)), pairIndices);
        break;
    case zolSource16Stereo:
    default: {
        const uint16x8_t a = vreinterpretq_u16_u8(vld1q_u8(data + 4 * f));
        const uint16x8_t b = vreinterpretq_u16_u8(vld1q_u8(data + 4 * f + 16));
        s1 = pick16(vuzp1q_u16(a, b), pairIndices);
        s2 = pick16(vuzp2q_u16(a, b), pairIndices);
        break;
    }
    }
}

// Adds w0 x s1 (+ w1 x s2 for stereo data) to eight sums.
template <bool StereoSource>
inline void addSide(int32_t* sums, int16x8_t s1, int16x8_t s2, int16x8_t w0, int16x8_t w1) {
    int32x4_t low = vmlal_s16(vld1q_s32(sums), vget_low_s16(s1), vget_low_s16(w0));
    int32x4_t high = vmlal_high_s16(vld1q_s32(sums + 4), s1, w0);
    if (StereoSource) {
        low = vmlal_s16(low, vget_low_s16(s2), vget_low_s16(w1));
        high = vmlal_high_s16(high, s2, w1);
    }
    vst1q_s32(sums, low);
    vst1q_s32(sums + 4, high);
}

// Samples between a and b weighted (w0, w1) with w0 + w1 = 16384, rounded toward minus
// infinity; the products fit 32 bits and the result 16.
inline int16x8_t interpolate(int16x8_t a, int16x8_t b, int16x8_t w0, int16x8_t w1) {
    const int32x4_t low = vmlal_s16(vmull_s16(vget_low_s16(a), vget_low_s16(w0)), vget_low_s16(b), vget_low_s16(w1));
    const int32x4_t high = vmlal_high_s16(vmull_high_s16(a, w0), b, w1);
    return vcombine_s16(vshrn_n_s32(low, 14), vshrn_n_s32(high, 14));
}

// Four lanes' 32.32 positions, as frame indices and fractions, moved on by one advance.
inline void advanceLanes(uint32x4_t& frames, uint32x4_t& fractions, uint32x4_t advanceFrames,
                         uint32x4_t advanceFraction) {
    fractions = vaddq_u32(fractions, advanceFraction);
    // A fraction below what was added to it carried: the mask is all ones, minus one.
    frames = vsubq_u32(vaddq_u32(frames, advanceFrames), vcltq_u32(fractions, advanceFraction));
}

// A channel's gains in every lane; each is at most 128, so it fits a 16-bit lane.
struct LaneGains {
    int16x8_t left0, left1, right0, right1;
    explicit LaneGains(const zolMixGains& g)
        : left0(vdupq_n_s16(static_cast<int16_t>(g.left0))), left1(vdupq_n_s16(static_cast<int16_t>(g.left1))),
          right0(vdupq_n_s16(static_cast<int16_t>(g.right0))), right1(vdupq_n_s16(static_cast<int16_t>(g.right1))) {}

    // Adds eight frames' samples into the sums.
    template <bool StereoSource, bool StereoOut>
    void add(int16x8_t s1, int16x8_t s2, int32_t* left, int32_t* right) const {
        addSide<StereoSource>(left, s1, s2, left0, left1);
        if (StereoOut) addSide<StereoSource>(right, s1, s2, right0, right1);
    }
};

// The loops of this set, one per source format and output channel count.
struct NeonLoops {
    template <zolMixSource Source, bool StereoOut>
    static void accumulate(const zolMixRun& run, const zolMixGains& g, int32_t* left, int32_t* right) {
        constexpr bool stereoSource = isStereoSource(Source);
        // Locals: the sums are stored through pointers that could otherwise alias the run.
        const unsigned char* const data = run.data;
        const uint32_t step = run.step;
        const uint32_t lastFrame = run.lastFrame;
        const unsigned int count = run.count;
        unsigned int i = 0;
        if (step <= 256) {
            const LaneGains gains(g);
            // Lane j is j x step past the first frame's cursor; below 8 x 256, so 16 bits hold it.
            static const uint16_t laneNumbers[8] = {0, 1, 2, 3, 4, 5, 6, 7};
            const uint16x8_t laneOffsets = vmulq_n_u16(vld1q_u16(laneNumbers), static_cast<uint16_t>(step));
            uint32_t position = run.cursor;
            for (; i + 8 <= count; i += 8, position += 8 * step) {
                const uint32_t first = position >> 8;
                if (first + 7 > lastFrame) break;
                // Frame j reads window frame k[j] = (fraction + j x step) >> 8, at most 7.
                const uint16x8_t k =
                    vshrq_n_u16(vaddq_u16(vdupq_n_u16(static_cast<uint16_t>(position & 0xFF)), laneOffsets), 8);
                // Bytes 2 k[j] and 2 k[j] + 1 of a window of 16-bit samples, low byte first.
                const uint8x16_t pairIndices = vreinterpretq_u8_u16(vmlaq_n_u16(vdupq_n_u16(0x0100), k, 0x0202));
                int16x8_t s1;
                int16x8_t s2 = vdupq_n_s16(0);
                pickFrames<Source>(data, first, vmovn_u16(k), pairIndices, s1, s2);
                gains.template add<stereoSource, StereoOut>(s1, s2, left + i, right + i);
            }
        }
        accumulateFrames<Source, StereoOut>(run, i, g, left, right);
    }

    // The quality mode for steps up to one frame: each lane keeps its own 32.32 position, and
    // the frames and the ones that follow them come from two windows, the second one frame on.
    template <zolMixSource Source, bool StereoOut>
    static void accumulateFine(const zolMixFineRun& run, const zolMixGains& g, int32_t* left, int32_t* right) {
        constexpr bool stereoSource = isStereoSource(Source);
        const unsigned char* const data = run.data;
        const uint64_t step = run.step;
        const uint64_t lastFrame = run.lastFrame;
        const unsigned int count = run.count;
        unsigned int i = 0;
        if (step <= (1ull << 32) && count >= 8) {
            const LaneGains gains(g);
            uint64_t position = run.position;
            uint32_t laneFrames[8];
            uint32_t laneFractions[8];
            for (unsigned int lane = 0; lane < 8; ++lane) {
                const uint64_t p = position + lane * step;
                laneFrames[lane] = static_cast<uint32_t>(p >> 32);
                laneFractions[lane] = static_cast<uint32_t>(p);
            }
            uint32x4_t framesLow = vld1q_u32(laneFrames);
            uint32x4_t framesHigh = vld1q_u32(laneFrames + 4);
            uint32x4_t fractionsLow = vld1q_u32(laneFractions);
            uint32x4_t fractionsHigh = vld1q_u32(laneFractions + 4);
            const uint64_t advance = 8 * step;
            const uint32x4_t advanceFrames = vdupq_n_u32(static_cast<uint32_t>(advance >> 32));
            const uint32x4_t advanceFraction = vdupq_n_u32(static_cast<uint32_t>(advance));
            const uint16x8_t weightMask = vdupq_n_u16(static_cast<uint16_t>(run.weightMask));
            for (; i + 8 <= count; i += 8, position += advance) {
                const uint32_t first = static_cast<uint32_t>(position >> 32);
                if (first + 8ull > lastFrame) break;
                // Frame j is window frame k[j], at most 7 for steps up to one frame.
                const uint32x4_t base = vdupq_n_u32(first);
                const uint16x8_t k =
                    vcombine_u16(vmovn_u32(vsubq_u32(framesLow, base)), vmovn_u32(vsubq_u32(framesHigh, base)));
                const uint8x16_t pairIndices = vreinterpretq_u8_u16(vmlaq_n_u16(vdupq_n_u16(0x0100), k, 0x0202));
                int16x8_t a1, b1;
                int16x8_t a2 = vdupq_n_s16(0);
                int16x8_t b2 = a2;
                pickFrames<Source>(data, first, vmovn_u16(k), pairIndices, a1, a2);
                pickFrames<Source>(data, first + 1, vmovn_u16(k), pairIndices, b1, b2);
                // The top 14 bits of each fraction.
                const uint16x8_t w = vandq_u16(
                    vshrq_n_u16(vcombine_u16(vshrn_n_u32(fractionsLow, 16), vshrn_n_u32(fractionsHigh, 16)), 2),
                    weightMask);
                const int16x8_t w1 = vreinterpretq_s16_u16(w);
                const int16x8_t w0 = vreinterpretq_s16_u16(vsubq_u16(vdupq_n_u16(16384), w));
                const int16x8_t s1 = interpolate(a1, b1, w0, w1);
                const int16x8_t s2 = stereoSource ? interpolate(a2, b2, w0, w1) : a2;
                gains.template add<stereoSource, StereoOut>(s1, s2, left + i, right + i);
                advanceLanes(framesLow, fractionsLow, advanceFrames, advanceFraction);
                advanceLanes(framesHigh, fractionsHigh, advanceFrames, advanceFraction);
            }
        }
        accumulateFineFrames<Source, StereoOut>(run, i, g, left, right);
    }
};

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

void storeMono16(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) vst1q_u8(out + 2 * i, vreinterpretq_u8_s16(samples16(left + i)));
    storeFrames<true, false, true>(left, right, i, frames, out);
}

void storeStereo16(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const int16x8_t l = samples16(left + i);
        const int16x8_t r = samples16(right + i);
        vst1q_u8(out + 4 * i, vreinterpretq_u8_s16(vzip1q_s16(l, r)));
        vst1q_u8(out + 4 * i + 16, vreinterpretq_u8_s16(vzip2q_s16(l, r)));
    }
    storeFrames<true, true, true>(left, right, i, frames, out);
}

void storeMono8(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 16 <= frames; i += 16) storeUnsigned8(out + i, vcombine_s8(samples8(left + i), samples8(left + i + 8)));
    storeFrames<false, false, true>(left, right, i, frames, out);
}

void storeStereo8(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    unsigned int i = 0;
    for (; i + 8 <= frames; i += 8) {
        const int8x8_t l = samples8(left + i);
        const int8x8_t r = samples8(right + i);
        storeUnsigned8(out + 2 * i, vcombine_s8(vzip1_s8(l, r), vzip2_s8(l, r)));
    }
    storeFrames<false, true, true>(left, right, i, frames, out);
}

const zolStoreFn neonStores[2][2] = {
    {storeMono8, storeStereo8},
    {storeMono16, storeStereo16},
};

// Eight taps' products into four lanes.
inline int32x4_t sincProducts(int16x8_t coefficients, const int16_t* x) {
    const int16x8_t samples = vld1q_s16(x);
    return vmlal_high_s16(vmull_s16(vget_low_s16(coefficients), vget_low_s16(samples)), coefficients, samples);
}

// Sixteen coefficients of a row from tap j on, in two registers, moved to a weight between the
// row and the next: the doubling multiply-high rounds as zolSincCoefficient does.
inline void interpolate(const int16_t* row, unsigned int taps, unsigned int j, int16x8_t weight, int16x8_t& first,
                        int16x8_t& second) {
    first = vaddq_s16(first, vqrdmulhq_s16(vld1q_s16(row + taps + j), weight));
    second = vaddq_s16(second, vqrdmulhq_s16(vld1q_s16(row + taps + j + 8), weight));
}

struct NeonSincStretch {
    template <zolMixSource Source>
    static void convert(const unsigned char* from, unsigned int count, int16_t* first, int16_t* second) {
        convertWindowFrames<Source>(from, count, first, second);
    }
    template <zolMixSource Source, bool StereoOut>
    static void frames(const SincStretch& s, const zolMixGains& g, int32_t* left, int32_t* right) {
        constexpr bool stereoData = isStereoSource(Source);
        const unsigned int taps = s.table.taps;
        const bool interpolated = s.table.interpolated;
        uint64_t position = s.position;
        for (unsigned int n = 0; n < s.count; ++n, position += s.step) {
            const uint32_t fraction = static_cast<uint32_t>(position);
            const int16_t* row = zolSincRowOf(s.table, fraction);
            const int16x8_t weight = vdupq_n_s16(static_cast<int16_t>(zolSincWeightOf(s.table, fraction)));
            const uintptr_t at = static_cast<uintptr_t>(static_cast<int64_t>(position >> 32) - s.origin);
            const int16_t* x1 = s.window.first + at;
            const int16_t* x2 = s.window.second + at;
            // Each register of eight taps goes to the half its first tap is in.
            int32x4_t first1 = vdupq_n_s32(0), second1 = first1, first2 = first1, second2 = first1;
            for (unsigned int j = 0; j < taps; j += 16) {
                int16x8_t c0 = vld1q_s16(row + j), c1 = vld1q_s16(row + j + 8);
                if (interpolated) interpolate(row, taps, j, weight, c0, c1);
                first1 = vaddq_s32(first1, sincProducts(c0, x1 + j));
                second1 = vaddq_s32(second1, sincProducts(c1, x1 + j + 8));
                if (stereoData) {
                    first2 = vaddq_s32(first2, sincProducts(c0, x2 + j));
                    second2 = vaddq_s32(second2, sincProducts(c1, x2 + j + 8));
                }
            }
            addFrame<Source, StereoOut>(g, zolSincSample(zolSincHalves(vaddvq_s32(first1), vaddvq_s32(second1))),
                                        zolSincSample(zolSincHalves(vaddvq_s32(first2), vaddvq_s32(second2))), left,
                                        right, s.first + n);
        }
    }
};

// A filtered voice: the sections run block by block, then four frames at a time are limited and
// added at the gains.
struct NeonFilterLoops {
    template <bool StereoSource, bool StereoOut>
    static void filterAdd(const zolBiquadBlock& b, zolBiquadHistory* history, int32_t* first, int32_t* second,
                          unsigned int count, const zolMixGains& g, int32_t* left, int32_t* right) {
        filterSections<StereoSource>(b, history, first, second, count);
        const int32x4_t high = vdupq_n_s32(zolFilterOutputLimit), low = vdupq_n_s32(-zolFilterOutputLimit);
        const auto add = [](int32_t* sums, int32x4_t y1, int32x4_t y2, int32_t w1, int32_t w2) {
            int32x4_t part = vmulq_n_s32(y1, w1);
            if (StereoSource) part = vmlaq_n_s32(part, y2, w2);
            vst1q_s32(sums, vaddq_s32(vld1q_s32(sums), vshrq_n_s32(part, 7)));
        };
        unsigned int i = 0;
        for (; i + 4 <= count; i += 4) {
            const int32x4_t y1 = vminq_s32(vmaxq_s32(vld1q_s32(first + i), low), high);
            const int32x4_t y2 = StereoSource ? vminq_s32(vmaxq_s32(vld1q_s32(second + i), low), high) : vdupq_n_s32(0);
            add(left + i, y1, y2, g.left0, g.left1);
            if (StereoOut) add(right + i, y1, y2, g.right0, g.right1);
        }
        addFilteredFrames<StereoSource, StereoOut>(first, second, i, count, g, left, right);
    }
};

struct NeonSincLoops {
    template <zolMixSource Source, bool StereoOut>
    static void accumulateSinc(const zolMixSincRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
        accumulateSincFrames<Source, StereoOut, NeonSincStretch>(run, 0, gains, left, right);
    }
};
} // namespace

zolFilterAddFn zolNeonFilterAdd(bool stereoSource, bool stereoOut) {
    return zolFilterAddLoop<NeonFilterLoops>(stereoSource, stereoOut);
}

zolAccumulateFn zolNeonAccumulate(zolMixSource source, bool stereoOut) {
    return zolAccumulateLoop<NeonLoops>(source, stereoOut);
}

zolAccumulateFineFn zolNeonAccumulateFine(zolMixSource source, bool stereoOut) {
    return zolAccumulateFineLoop<NeonLoops>(source, stereoOut);
}

zolAccumulateSincFn zolNeonAccumulateSinc(zolMixSource source, bool stereoOut) {
    return zolAccumulateSincLoop<NeonSincLoops>(source, stereoOut);
}

zolStoreFn zolNeonStore(bool output16Bit, bool outputStereo) { return neonStores[output16Bit][outputStereo]; }

namespace {
// Module tracks, eight frames at a time while the step stays below 2 frames: the eight read
// within 16 bytes, one load and one table lookup.
template <bool StereoOut>
void trackNeon(const zolMixTrackRun& run, int32_t gainLeft, int32_t gainRight, int32_t* left, int32_t* right) {
    unsigned int i = 0;
    const signed char* const data = run.data;
    const uint32_t step = run.step, fraction = run.fraction, available = run.available;
    const unsigned int count = run.count;
    if (step < (2u << 16)) {
        const uint32_t firstSteps[4] = {0, step, 2 * step, 3 * step};
        const uint32x4_t lanesLow = vld1q_u32(firstSteps);
        const uint32x4_t lanesHigh = vaddq_u32(lanesLow, vdupq_n_u32(4 * step));
        // At most 128 x 128: a 16-bit factor.
        const int16_t weightLeft = static_cast<int16_t>(gainLeft * zolTrackSampleScale);
        const int16_t weightRight = static_cast<int16_t>(gainRight * zolTrackSampleScale);
        for (; i + 8 <= count; i += 8) {
            const uint32_t position = fraction + i * step; // below 2^26 for runs of 256
            const uint32_t base = position >> 16;
            if (base + 16 > available) break;
            const uint32x4_t first = vdupq_n_u32(position);
            const uint32x4_t baseLanes = vdupq_n_u32(base);
            const uint32x4_t low = vsubq_u32(vshrq_n_u32(vaddq_u32(first, lanesLow), 16), baseLanes);
            const uint32x4_t high = vsubq_u32(vshrq_n_u32(vaddq_u32(first, lanesHigh), 16), baseLanes);
            const uint8x8_t picks = vmovn_u16(vcombine_u16(vmovn_u32(low), vmovn_u32(high)));
            const int16x8_t samples = vmovl_s8(vqtbl1_s8(vld1q_s8(data + base), picks));
            vst1q_s32(left + i, vmlal_n_s16(vld1q_s32(left + i), vget_low_s16(samples), weightLeft));
            vst1q_s32(left + i + 4, vmlal_n_s16(vld1q_s32(left + i + 4), vget_high_s16(samples), weightLeft));
            if (StereoOut) {
                vst1q_s32(right + i, vmlal_n_s16(vld1q_s32(right + i), vget_low_s16(samples), weightRight));
                vst1q_s32(right + i + 4, vmlal_n_s16(vld1q_s32(right + i + 4), vget_high_s16(samples), weightRight));
            }
        }
    }
    zolTrackFrames<StereoOut>(run, i, gainLeft, gainRight, left, right);
}

// A pair is its two tracks one after the other: the table lookup leaves no lanes to share.
template <bool StereoOut>
void trackPairNeon(const zolMixTrackRun& a, const zolMixTrackRun& b, const zolTrackPairGains& gains, int32_t* left,
                   int32_t* right) {
    trackNeon<StereoOut>(a, gains.left[0], gains.right[0], left, right);
    trackNeon<StereoOut>(b, gains.left[1], gains.right[1], left, right);
}
} // namespace

zolTrackFn zolNeonTrack(bool stereoOut) { return stereoOut ? trackNeon<true> : trackNeon<false>; }

zolTrackPairFn zolNeonTrackPair(bool stereoOut) { return stereoOut ? trackPairNeon<true> : trackPairNeon<false>; }
#endif

// The AVX2 kernel set. Its accumulate loops take eight output frames at a time: every source
// format is widened to one 32-bit lane per frame holding its two 16-bit samples, so one
// multiply-add of sample pairs by weight pairs gives a frame's whole contribution to one side.
// Its band-limited loops take sixteen taps a register and eight output frames at a time, or, at
// steps of a whole fraction of a frame, thirty-two frames of one row in the lanes.
#include "speaker/zolSincLoops.hpp"

#if ZOL_MIX_X86
#include <immintrin.h>
#include <string.h>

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

// Extra source frames past the following frame that the quality mode's gathers touch, by format.
constexpr uint32_t fineGatherSlack[4] = {2, 0, 0, 0};

// Frames and the frames that follow them, one lane each as from loadWindow, regrouped as
// pairs of 16-bit samples: one lane of first holds the first source channel of a frame and of
// the next frame, one lane of second the same for the second source channel (stereo data).
ZOL_TARGET_AVX2 inline void pairUp(__m256i frame, __m256i next, __m256i& first, __m256i& second) {
    first = _mm256_blend_epi16(frame, _mm256_slli_epi32(next, 16), 0xAA);
    second = _mm256_blend_epi16(_mm256_srli_epi32(frame, 16), next, 0xAA);
}

// The quality mode's pairs for eight frames that lie within the eight from base on, at lanes
// frames past it, from two windows: the second reads frame base + 8. 16-bit mono data
// interleaves the two windows into the pairs of all eight window frames first, so one permute
// picks them.
template <zolMixSource Source>
ZOL_TARGET_AVX2 inline void windowPairs(const unsigned char* data, uint32_t base, __m256i lanes, __m256i& first,
                                        __m256i& second) {
    if (Source == zolSource16Mono) {
        const unsigned char* const p = data + 2 * static_cast<uintptr_t>(base);
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
        first = _mm256_permutevar8x32_epi32(
            _mm256_set_m128i(_mm_unpackhi_epi16(here, next), _mm_unpacklo_epi16(here, next)), lanes);
    } else {
        pairUp(_mm256_permutevar8x32_epi32(loadWindow<Source>(data, base), lanes),
               _mm256_permutevar8x32_epi32(loadWindow<Source>(data, base + 1), lanes), first, second);
    }
}

// The same pairs at eight arbitrary frame indices.
template <zolMixSource Source>
ZOL_TARGET_AVX2 inline void gatherPairs(const unsigned char* data, __m256i frames, __m256i& first, __m256i& second) {
    const int* base = reinterpret_cast<const int*>(data);
    const __m256i signs = _mm256_set1_epi32(static_cast<int>(0x80008000u));
    switch (Source) {
    case zolSource8Mono: {
        const __m256i bytes = _mm256_i32gather_epi32(base, frames, 1);
        const __m256i low = _mm256_and_si256(_mm256_slli_epi32(bytes, 8), _mm256_set1_epi32(0xFF00));
        const __m256i high = _mm256_and_si256(_mm256_slli_epi32(bytes, 16), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
        first = _mm256_xor_si256(_mm256_or_si256(low, high), signs);
        break;
    }
    case zolSource8Stereo: {
        const __m256i bytes = _mm256_i32gather_epi32(base, frames, 2);
        const __m256i highBytes = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
        first = _mm256_xor_si256(_mm256_and_si256(_mm256_slli_epi32(bytes, 8), highBytes), signs);
        second = _mm256_xor_si256(_mm256_and_si256(bytes, highBytes), signs);
        break;
    }
    case zolSource16Mono:
        first = _mm256_i32gather_epi32(base, frames, 2);
        break;
    case zolSource16Stereo:
    default: {
        pairUp(_mm256_i32gather_epi32(base, frames, 4), _mm256_i32gather_epi32(base + 1, frames, 4), first, second);
        break;
    }
    }
}

// A pair of 16-bit samples weighted (16384 - w, w): the sample between them, as a low 16 bits.
ZOL_TARGET_AVX2 inline __m256i interpolate(__m256i pairs, __m256i weights) {
    return _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 14);
}

// Eight interpolated frames from their pairs, one lane each as from loadWindow.
template <zolMixSource Source>
ZOL_TARGET_AVX2 inline __m256i interpolateFrames(__m256i first, __m256i second, __m256i weights) {
    const __m256i s1 = interpolate(first, weights);
    return isStereoSource(Source) ? _mm256_blend_epi16(s1, _mm256_slli_epi32(interpolate(second, weights), 16), 0xAA)
                                  : _mm256_blend_epi16(s1, _mm256_setzero_si256(), 0xAA);
}

// Eight lanes' frames and fractions moved on by eight steps, advanceFrames holding the
// step's whole frames + 1: a fraction smaller than what was added to it carried.
ZOL_TARGET_AVX2 inline void moveLanes(__m256i& frames, __m256i& fractions, __m256i advanceFrames,
                                      __m256i advanceFraction) {
    const __m256i moved = _mm256_add_epi32(fractions, advanceFraction);
    const __m256i noCarry = _mm256_cmpeq_epi32(_mm256_max_epu32(moved, advanceFraction), moved);
    frames = _mm256_add_epi32(_mm256_add_epi32(frames, advanceFrames), noCarry);
    fractions = moved;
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
        if (step == 256) {
            // The source's own rate: eight frames are the window as it stands.
            for (; i + 8 <= count; i += 8, position += blockAdvance) {
                const uint32_t first = position >> 8;
                if (first + 7 > lastFrame) break;
                addFrames<StereoOut>(loadWindow<Source>(data, first), weightsLeft, weightsRight, left + i, right + i);
            }
        } else if (step <= 256) {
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

    // Each lane keeps its own 32.32 position as a frame index and a fraction and moves on by
    // eight steps, the fraction's carry going into the index. Steps up to one frame read two
    // windows, larger ones gather.
    template <zolMixSource Source, bool StereoOut>
    static ZOL_TARGET_AVX2 void accumulateFine(const zolMixFineRun& run, const zolMixGains& g, int32_t* left,
                                               int32_t* right) {
        const unsigned int count = run.count;
        if (count < 8) {
            accumulateFineFrames<Source, StereoOut>(run, 0, g, left, right);
            return;
        }
        const __m256i weightsLeft = weightPair(g.left0, g.left1);
        const __m256i weightsRight = weightPair(g.right0, g.right1);
        const unsigned char* const data = run.data;
        const uint64_t step = run.step;
        const uint64_t lastFrame = run.lastFrame;
        uint64_t position = run.position;
        unsigned int i = 0;
        if (step == (1ull << 32)) {
            // The source's own rate: every lane has the first one's fraction, so the windows
            // stand as they are and one weight serves all; at weight 0 the window is the frames.
            const int32_t w = static_cast<int32_t>(static_cast<uint32_t>(position) >> 18) & run.weightMask;
            const __m256i weights = _mm256_set1_epi32((16384 - w) | (w << 16));
            for (; i + 8 <= count; i += 8, position += step * 8) {
                const uint32_t base = static_cast<uint32_t>(position >> 32);
                if (base + 8ull > lastFrame) break;
                __m256i samples = loadWindow<Source>(data, base);
                if (w != 0) {
                    __m256i first, second;
                    pairUp(samples, loadWindow<Source>(data, base + 1), first, second);
                    samples = interpolateFrames<Source>(first, second, weights);
                }
                addFrames<StereoOut>(samples, weightsLeft, weightsRight, left + i, right + i);
            }
            accumulateFineFrames<Source, StereoOut>(run, i, g, left, right);
            return;
        }
        alignas(32) uint32_t laneFrames[8];
        alignas(32) uint32_t laneFractions[8];
        for (unsigned int lane = 0; lane < 8; ++lane) {
            const uint64_t p = position + lane * step;
            laneFrames[lane] = static_cast<uint32_t>(p >> 32);
            laneFractions[lane] = static_cast<uint32_t>(p);
        }
        __m256i frames = _mm256_load_si256(reinterpret_cast<const __m256i*>(laneFrames));
        __m256i fractions = _mm256_load_si256(reinterpret_cast<const __m256i*>(laneFractions));
        const uint64_t advance = 8 * step;
        const __m256i advanceFrames = _mm256_set1_epi32(static_cast<int>((advance >> 32) + 1));
        const __m256i advanceFraction = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(advance)));
        const __m256i weightMask = _mm256_set1_epi32(run.weightMask);
        const __m256i whole = _mm256_set1_epi32(16384);
        const bool windowed = step < (1ull << 32);
        // Weight 0 takes each lane's frame alone: the frames themselves, without their pairs.
        // Steps below two frames read within sixteen frames from the first: two windows.
        const bool twoWindows = step < (2ull << 32);
        const bool nearest = run.weightMask == 0;
        for (; nearest && i + 8 <= count; i += 8, position += advance) {
            __m256i samples;
            if (windowed) {
                const uint32_t base = static_cast<uint32_t>(position >> 32);
                if (base + 7ull > lastFrame) break;
                samples = _mm256_permutevar8x32_epi32(loadWindow<Source>(data, base),
                                                      _mm256_sub_epi32(frames, _mm256_set1_epi32(static_cast<int>(base))));
            } else if (twoWindows) {
                const uint32_t base = static_cast<uint32_t>(position >> 32);
                if (base + 15ull > lastFrame) break;
                // The permutes read the offsets' low three bits; offsets past 7 take the second window.
                const __m256i offsets = _mm256_sub_epi32(frames, _mm256_set1_epi32(static_cast<int>(base)));
                samples = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(loadWindow<Source>(data, base), offsets),
                                             _mm256_permutevar8x32_epi32(loadWindow<Source>(data, base + 8), offsets),
                                             _mm256_cmpgt_epi32(offsets, _mm256_set1_epi32(7)));
            } else {
                if (((position + 7 * step) >> 32) + gatherSlack[Source] > lastFrame) break;
                samples = gatherFrames<Source>(data, frames);
            }
            addFrames<StereoOut>(samples, weightsLeft, weightsRight, left + i, right + i);
            moveLanes(frames, fractions, advanceFrames, advanceFraction);
        }
        for (; !nearest && i + 8 <= count; i += 8, position += advance) {
            __m256i first, second;
            if (windowed) {
                const uint32_t base = static_cast<uint32_t>(position >> 32);
                if (base + 8ull > lastFrame) break;
                windowPairs<Source>(data, base, _mm256_sub_epi32(frames, _mm256_set1_epi32(static_cast<int>(base))),
                                    first, second);
            } else {
                if (((position + 7 * step) >> 32) + 1 + fineGatherSlack[Source] > lastFrame) break;
                gatherPairs<Source>(data, frames, first, second);
            }
            const __m256i w = _mm256_and_si256(_mm256_srli_epi32(fractions, 18), weightMask);
            const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(whole, w), _mm256_slli_epi32(w, 16));
            addFrames<StereoOut>(interpolateFrames<Source>(first, second, weights), weightsLeft, weightsRight, left + i,
                                 right + i);
            moveLanes(frames, fractions, advanceFrames, advanceFraction);
        }
        accumulateFineFrames<Source, StereoOut>(run, i, g, left, right);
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

namespace {
// Module tracks, eight frames at a time while the step stays below 2 frames (sixteen below
// one frame): they read within 16 bytes from the first frame's byte, so one broadcast load and
// a shuffle per eight fetch them. Each lane's pick is its byte offset from the window's first byte, placed in byte 1 of
// the lane (a second track's in byte 3) with every other byte's index set to zero its byte, so
// a lane holds sample x 256 in a 16-bit half; the multiply-add by the gains then gives
// sample x 256 x gain, twice the track's weight, and one shift halves it exactly.
static_assert(zolTrackSampleScale == 128, "the track loops weigh samples x 256 and halve the products");

bool trackFitsVectors(const zolMixTrackRun& run) { return run.step < (2u << 16) && run.count >= 8 && run.available >= 16; }

// One track's read position, eight frames at a time (positions stay below 2^26 for runs of 256).
struct TrackReader {
    const signed char* data;
    uint32_t fraction, step, position, lastWindow; // lastWindow: the block's last 16 bytes
    __m256i laneSteps, eightSteps, positions;      // positions: the first frame's in every lane

    ZOL_TARGET_AVX2 TrackReader(const zolMixTrackRun& run, unsigned int first)
        : data(run.data), fraction(run.fraction), step(run.step), position(0), lastWindow(run.available - 16),
          laneSteps(_mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(static_cast<int32_t>(step)))),
          eightSteps(_mm256_set1_epi32(static_cast<int32_t>(8 * step))), positions() {
        seek(first);
    }
    ZOL_TARGET_AVX2 void seek(unsigned int frame) {
        position = fraction + frame * step;
        positions = _mm256_set1_epi32(static_cast<int32_t>(position));
    }
    ZOL_TARGET_AVX2 void next() {
        position += 8 * step;
        positions = _mm256_add_epi32(positions, eightSteps);
    }
    ZOL_TARGET_AVX2 void nextSixteen() {
        position += 16 * step;
        positions = _mm256_add_epi32(positions, _mm256_slli_epi32(eightSteps, 1));
    }
    uint32_t base() const { return position >> 16; }
    bool windowFits() const { return base() <= lastWindow; }

    // The eight samples, each x 256 in the 16-bit half at Byte - 1, from the window at the
    // first frame's byte (windowFits), or anywhere in the block: near its end the window is
    // its last 16 bytes and the picks move up by as much.
    template <int Byte>
    ZOL_TARGET_AVX2 __m256i samples() const {
        return _mm256_shuffle_epi8(window(base()), placedPicks<Byte>(offsets()));
    }
    template <int Byte>
    ZOL_TARGET_AVX2 __m256i samplesAnywhere() const {
        const uint32_t start = base() < lastWindow ? base() : lastWindow;
        const __m256i shift = _mm256_set1_epi32(static_cast<int32_t>((base() - start) << (8 * Byte)));
        return _mm256_shuffle_epi8(window(start), _mm256_add_epi32(placedPicks<Byte>(offsets()), shift));
    }
    // Sixteen frames from one window (windowFits) while the step stays below one frame: they
    // read within the 16 bytes from the first one's.
    template <int Byte>
    ZOL_TARGET_AVX2 void samplesSixteen(__m256i& first, __m256i& second) const {
        const __m256i bytes = window(base());
        const __m256i firstOffsets = offsets();
        first = _mm256_shuffle_epi8(bytes, placedPicks<Byte>(firstOffsets));
        second = _mm256_shuffle_epi8(bytes, placedPicks<Byte>(_mm256_add_epi32(firstOffsets, eightSteps)));
    }

private:
    // The lanes' byte offsets from the first frame's byte.
    ZOL_TARGET_AVX2 __m256i offsets() const {
        return _mm256_add_epi32(_mm256_and_si256(positions, _mm256_set1_epi32(0xFFFF)), laneSteps);
    }
    template <int Byte>
    ZOL_TARGET_AVX2 static __m256i placedPicks(__m256i offsets) {
        return Byte == 1 ? _mm256_or_si256(_mm256_srli_epi32(offsets, 8), _mm256_set1_epi32(static_cast<int32_t>(0x80800080u)))
                         : _mm256_or_si256(_mm256_slli_epi32(offsets, 8), _mm256_set1_epi32(0x00808080));
    }
    ZOL_TARGET_AVX2 __m256i window(uint32_t start) const {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start)));
    }
};

// Adds samples x gains (16-bit halves), halved, into eight sums of each side.
template <bool StereoOut>
ZOL_TARGET_AVX2 inline void addProducts(__m256i samples, __m256i gainsLeft, __m256i gainsRight, int32_t* left,
                                        int32_t* right) {
    __m256i* l = reinterpret_cast<__m256i*>(left);
    _mm256_storeu_si256(l, _mm256_add_epi32(_mm256_loadu_si256(l), _mm256_srai_epi32(_mm256_madd_epi16(samples, gainsLeft), 1)));
    if (StereoOut) {
        __m256i* r = reinterpret_cast<__m256i*>(right);
        _mm256_storeu_si256(r, _mm256_add_epi32(_mm256_loadu_si256(r), _mm256_srai_epi32(_mm256_madd_epi16(samples, gainsRight), 1)));
    }
}

// Lanes 8 - r .. 7 of all ones: the last r frames of eight.
ZOL_TARGET_AVX2 inline __m256i lastLanes(unsigned int r) {
    alignas(32) static const int32_t table[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + r));
}

template <bool StereoOut>
ZOL_TARGET_AVX2 void trackAvx2(const zolMixTrackRun& run, int32_t gainLeft, int32_t gainRight, int32_t* left,
                               int32_t* right) {
    if (!trackFitsVectors(run)) {
        zolTrackFrames<StereoOut>(run, 0, gainLeft, gainRight, left, right);
        return;
    }
    const unsigned int count = run.count; // a local copy: the stores into the sums cannot change it
    const __m256i gainsLeft = _mm256_set1_epi32(gainLeft), gainsRight = _mm256_set1_epi32(gainRight);
    TrackReader r(run, 0);
    unsigned int i = 0;
    if (run.step < (1u << 16)) {
        for (; i + 16 <= count && r.windowFits(); i += 16, r.nextSixteen()) {
            __m256i first, second;
            r.samplesSixteen<1>(first, second);
            addProducts<StereoOut>(first, gainsLeft, gainsRight, left + i, right + i);
            addProducts<StereoOut>(second, gainsLeft, gainsRight, left + i + 8, right + i + 8);
        }
    }
    for (; i + 8 <= count && r.windowFits(); i += 8, r.next())
        addProducts<StereoOut>(r.samples<1>(), gainsLeft, gainsRight, left + i, right + i);
    for (; i + 8 <= count; i += 8, r.next())
        addProducts<StereoOut>(r.samplesAnywhere<1>(), gainsLeft, gainsRight, left + i, right + i);
    if (i < count) {
        // The run's last eight frames, those before i (already added) kept out.
        r.seek(count - 8);
        const __m256i samples = _mm256_and_si256(r.samplesAnywhere<1>(), lastLanes(count - i));
        addProducts<StereoOut>(samples, gainsLeft, gainsRight, left + count - 8, right + count - 8);
    }
}

// Gains of at most 128 as the 16-bit halves of a lane, the first track's low.
int32_t pairedGains(int32_t gainA, int32_t gainB) {
    return static_cast<int32_t>(static_cast<uint32_t>(gainB) << 16 | static_cast<uint32_t>(gainA));
}

// Two tracks share each lane: one multiply-add and one pass over the sums for both.
template <bool StereoOut>
ZOL_TARGET_AVX2 void trackPairAvx2(const zolMixTrackRun& a, const zolMixTrackRun& b, const zolTrackPairGains& gains,
                                   int32_t* left, int32_t* right) {
    if (!trackFitsVectors(a) || !trackFitsVectors(b)) {
        trackAvx2<StereoOut>(a, gains.left[0], gains.right[0], left, right);
        trackAvx2<StereoOut>(b, gains.left[1], gains.right[1], left, right);
        return;
    }
    const unsigned int count = a.count;
    const __m256i gainsLeft = _mm256_set1_epi32(pairedGains(gains.left[0], gains.left[1]));
    const __m256i gainsRight = _mm256_set1_epi32(pairedGains(gains.right[0], gains.right[1]));
    TrackReader ra(a, 0), rb(b, 0);
    unsigned int i = 0;
    if (a.step < (1u << 16) && b.step < (1u << 16)) {
        for (; i + 16 <= count && ra.windowFits() && rb.windowFits(); i += 16, ra.nextSixteen(), rb.nextSixteen()) {
            __m256i a1, a2, b1, b2;
            ra.samplesSixteen<1>(a1, a2);
            rb.samplesSixteen<3>(b1, b2);
            addProducts<StereoOut>(_mm256_or_si256(a1, b1), gainsLeft, gainsRight, left + i, right + i);
            addProducts<StereoOut>(_mm256_or_si256(a2, b2), gainsLeft, gainsRight, left + i + 8, right + i + 8);
        }
    }
    for (; i + 8 <= count && ra.windowFits() && rb.windowFits(); i += 8, ra.next(), rb.next())
        addProducts<StereoOut>(_mm256_or_si256(ra.samples<1>(), rb.samples<3>()), gainsLeft, gainsRight, left + i,
                               right + i);
    for (; i + 8 <= count; i += 8, ra.next(), rb.next())
        addProducts<StereoOut>(_mm256_or_si256(ra.samplesAnywhere<1>(), rb.samplesAnywhere<3>()), gainsLeft, gainsRight,
                               left + i, right + i);
    if (i < count) {
        ra.seek(count - 8);
        rb.seek(count - 8);
        const __m256i samples =
            _mm256_and_si256(_mm256_or_si256(ra.samplesAnywhere<1>(), rb.samplesAnywhere<3>()), lastLanes(count - i));
        addProducts<StereoOut>(samples, gainsLeft, gainsRight, left + count - 8, right + count - 8);
    }
}

// Eight frames' tap products, frame k's in lanes of pairs[k / 2] by hadd of two frames' lanes
// (taps of the first half in each frame's lanes 0-3, of the second in 4-7), added up: lane k of
// the result is frame k's halved halves.
ZOL_TARGET_AVX2 inline __m256i sumLanes(const __m256i* pairs) {
    const __m256i quarters0 = _mm256_hadd_epi32(pairs[0], pairs[1]);
    const __m256i quarters1 = _mm256_hadd_epi32(pairs[2], pairs[3]);
    const __m256i first = _mm256_permute2x128_si256(quarters0, quarters1, 0x20);
    const __m256i second = _mm256_permute2x128_si256(quarters0, quarters1, 0x31);
    return _mm256_add_epi32(_mm256_srai_epi32(first, 1), _mm256_srai_epi32(second, 1));
}

// zolSincSample on eight sums.
ZOL_TARGET_AVX2 inline __m256i sincSamples(__m256i sums) {
    const __m256i v = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(0x2000)), 14);
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(-32768)), _mm256_set1_epi32(32767));
}

// Eight frames' samples into one side's sums: gain0 x S1 + gain1 x S2 (S2 only for stereo data).
template <bool StereoData>
ZOL_TARGET_AVX2 inline void addSide(int32_t* sums, __m256i s1, __m256i s2, __m256i gain0, __m256i gain1) {
    __m256i* p = reinterpret_cast<__m256i*>(sums);
    __m256i v = _mm256_add_epi32(_mm256_loadu_si256(p), _mm256_mullo_epi32(s1, gain0));
    if (StereoData) v = _mm256_add_epi32(v, _mm256_mullo_epi32(s2, gain1));
    _mm256_storeu_si256(p, v);
}

// One frame's tap products over eight lanes, from its window at x1 and x2 and its coefficients
// got by coefficients(j) for taps j .. j + 15: lanes 0-3 add up the first half's, 4-7 the second's.
template <bool StereoData, class Coefficients>
ZOL_TARGET_AVX2 inline void sumTaps(unsigned int taps, const int16_t* x1, const int16_t* x2,
                                    Coefficients coefficients, __m256i& sum1, __m256i& sum2) {
    sum1 = _mm256_setzero_si256();
    sum2 = _mm256_setzero_si256();
    for (unsigned int j = 0; j < taps; j += 16) {
        const __m256i c = coefficients(j);
        sum1 = _mm256_add_epi32(sum1, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x1 + j))));
        if (StereoData)
            sum2 = _mm256_add_epi32(sum2, _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x2 + j))));
    }
}

// Sixteen coefficients of a row as it stands.
struct RowTaps {
    const int16_t* row;
    ZOL_TARGET_AVX2 __m256i operator()(unsigned int j) const {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j));
    }
};

// Sixteen coefficients of a row at a weight; the multiply-high rounds as zolSincCoefficient does.
struct InterpolatedTaps {
    const int16_t* row;
    unsigned int taps;
    __m256i weight;
    ZOL_TARGET_AVX2 __m256i operator()(unsigned int j) const {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + j));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + taps + j));
        return _mm256_add_epi16(c, _mm256_mulhrs_epi16(d, weight));
    }
};

// Coefficients worked out before.
struct ReadyTaps {
    const __m256i* row;
    ZOL_TARGET_AVX2 __m256i operator()(unsigned int j) const { return row[j / 16]; }
};

// Where a frame's coefficients come from: its row as it stands, its row interpolated, or the
// same frame of the eight before it, for steps of which eight make whole frames.
enum class SincTaps { rows, interpolated, repeating };

// What a stretch's frames read, copied where the stores into the sums cannot change it.
struct SincReads {
    const int16_t* first;
    const int16_t* second;
    zolSincTable table;
};

// One frame's tap products at a position from the window's first frame; ready holds its
// coefficients when repeating. Rows read as they stand are the table for steps up to one
// frame's, whose layout is known here.
template <bool StereoData, unsigned int Taps, SincTaps From>
ZOL_TARGET_AVX2 inline void sincFrameTaps(const SincReads& r, uint64_t position, const __m256i* ready, __m256i& sum1,
                                          __m256i& sum2) {
    const unsigned int taps = Taps ? Taps : r.table.taps;
    const size_t at = static_cast<size_t>(position >> 32);
    const int16_t* x1 = r.first + at;
    const int16_t* x2 = r.second + at;
    const uint32_t fraction = static_cast<uint32_t>(position);
    if (From == SincTaps::repeating) {
        sumTaps<StereoData>(taps, x1, x2, ReadyTaps{ready}, sum1, sum2);
    } else if (From == SincTaps::rows) {
        const int16_t* row = r.table.rows + static_cast<uintptr_t>(fraction >> (32 - zolSincBasePhaseBits)) * taps;
        sumTaps<StereoData>(taps, x1, x2, RowTaps{row}, sum1, sum2);
    } else {
        const InterpolatedTaps interpolated{zolSincRowOf(r.table, fraction), taps,
                                            _mm256_set1_epi16(static_cast<short>(zolSincWeightOf(r.table, fraction)))};
        sumTaps<StereoData>(taps, x1, x2, interpolated, sum1, sum2);
    }
}

// One frame's sample from its tap products (the first half's in lanes 0-3, the second's in 4-7).
ZOL_TARGET_AVX2 inline int32_t sincFrameSample(__m256i products) {
    __m128i t = _mm_hadd_epi32(_mm256_castsi256_si128(products), _mm256_extracti128_si256(products, 1));
    t = _mm_hadd_epi32(t, t);
    return zolSincSample(zolSincHalves(_mm_cvtsi128_si32(t), _mm_extract_epi32(t, 1)));
}

// Frames done .. count - 1 of a stretch; Taps is the table's taps, or 0 for any.
template <zolMixSource Source, bool StereoOut, unsigned int Taps, SincTaps From>
ZOL_TARGET_AVX2 void sincFramesAvx2(const SincStretch& s, unsigned int done, const zolMixGains& g, int32_t* left,
                                    int32_t* right) {
    constexpr bool stereoData = isStereoSource(Source);
    const SincReads reads{s.window.first, s.window.second, s.table};
    const unsigned int taps = Taps ? Taps : reads.table.taps;
    const uint64_t step = s.step;
    const unsigned int count = s.count;
    int32_t* const l = left + s.first;
    int32_t* const r = right + s.first;
    const __m256i left0 = _mm256_set1_epi32(g.left0), left1 = _mm256_set1_epi32(g.left1);
    const __m256i right0 = _mm256_set1_epi32(g.right0), right1 = _mm256_set1_epi32(g.right1);
    // The window's frames are whole frames from the origin on, so the fraction stays as it is.
    uint64_t position = s.position + done * step - (static_cast<uint64_t>(s.origin) << 32);
    __m256i repeated[8][zolSincMaxTaps / 16];
    if (From == SincTaps::repeating)
        for (unsigned int k = 0; k < 8 && done + k < count; ++k) {
            const uint32_t fraction = static_cast<uint32_t>(position + k * step);
            const InterpolatedTaps interpolated{zolSincRowOf(reads.table, fraction), taps,
                                                _mm256_set1_epi16(static_cast<short>(zolSincWeightOf(reads.table, fraction)))};
            for (unsigned int j = 0; j < taps; j += 16) repeated[k][j / 16] = interpolated(j);
        }
    unsigned int n = done;
    for (; n + 8 <= count; n += 8) {
        // Two frames' lanes at a time, so that few registers stay in use.
        __m256i sums1[4], sums2[4];
        for (unsigned int k = 0; k < 8; k += 2) {
            __m256i a1, a2, b1, b2;
            sincFrameTaps<stereoData, Taps, From>(reads, position, repeated[k], a1, a2);
            sincFrameTaps<stereoData, Taps, From>(reads, position + step, repeated[k + 1], b1, b2);
            position += 2 * step;
            sums1[k / 2] = _mm256_hadd_epi32(a1, b1);
            if (stereoData) sums2[k / 2] = _mm256_hadd_epi32(a2, b2);
        }
        const __m256i s1 = sincSamples(sumLanes(sums1));
        const __m256i s2 = stereoData ? sincSamples(sumLanes(sums2)) : _mm256_setzero_si256();
        addSide<stereoData>(l + n, s1, s2, left0, left1);
        if (StereoOut) addSide<stereoData>(r + n, s1, s2, right0, right1);
    }
    // The last few frames one at a time.
    for (; n < count; ++n, position += step) {
        __m256i a1, a2;
        sincFrameTaps<stereoData, Taps, From>(reads, position, repeated[(n - done) % 8], a1, a2);
        const int32_t s1 = sincFrameSample(a1);
        addFrame<Source, StereoOut>(g, s1, stereoData ? sincFrameSample(a2) : 0, left, right, s.first + n);
    }
}

// Steps of a whole fraction of a frame (1/2, 1/4, 1/8, or 1 from between frames: a sound rate
// that divides the output's) read the same row at every q-th frame, one window frame further
// each time. Such frames go thirty-two to a row in the lanes: each pair of taps is one multiply-add
// of eight frames' neighbouring window frames by the pair's two coefficients, which spares the
// sums across lanes and a row look-up for every frame.
constexpr unsigned int sincLanes = 32;

// Window frame pairs: lane i holds window frames i and i + 1, one to each 16-bit half.
struct SincPairs {
    int32_t first[sincWindowFrames];
    int32_t second[sincWindowFrames];
};

// The first pairs pairs of one channel of a window.
ZOL_TARGET_AVX2 inline void pairWindowFrames(const int16_t* x, unsigned int pairs, int32_t* to) {
    unsigned int i = 0;
    for (; i + 16 < pairs; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + i + 1));
        const __m256i low = _mm256_unpacklo_epi16(a, b), high = _mm256_unpackhi_epi16(a, b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 8), _mm256_permute2x128_si256(low, high, 0x31));
    }
    for (; i < pairs; ++i)
        to[i] = static_cast<int32_t>(static_cast<uint16_t>(x[i]) | static_cast<uint32_t>(static_cast<uint16_t>(x[i + 1])) << 16);
}

// The per-tap steps of the loops below, taken inline whatever their size.
#if defined(__GNUC__) || defined(__clang__)
#define ZOL_AVX2_INLINE inline __attribute__((always_inline))
#else
#define ZOL_AVX2_INLINE inline
#endif
// Loops over a group's phases and vectors, unrolled so that their values stay in registers.
#if defined(__GNUC__) && !defined(__clang__)
#define ZOL_AVX2_UNROLL _Pragma("GCC unroll 16")
#elif defined(__clang__)
#define ZOL_AVX2_UNROLL _Pragma("unroll")
#else
#define ZOL_AVX2_UNROLL
#endif

// The taps j and j + 1 of sincLanes frames from window pair pairs on added to their sums,
// eight frames a vector.
ZOL_TARGET_AVX2 ZOL_AVX2_INLINE void addTapPair(const int32_t* pairs, const int16_t* row, unsigned int j, __m256i* sums) {
    int32_t pair;
    memcpy(&pair, row + j, sizeof pair);
    const __m256i c = _mm256_set1_epi32(pair);
    ZOL_AVX2_UNROLL
    for (unsigned int v = 0; v < sincLanes / 8; ++v) {
        sums[v] = _mm256_add_epi32(
            sums[v], _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + j + 8 * v))));
        // Each product is added as it comes: regrouped into a tree of sums, the products of a
        // whole row would wait in registers and spill.
#if defined(__GNUC__) || defined(__clang__)
        __asm__("" : "+x"(sums[v]));
#endif
    }
}

// One channel's row sums of sincLanes frames from window pair pairs on as samples, eight
// frames a vector: each half's sum halved, then added (zolSincHalves).
template <unsigned int Taps>
ZOL_TARGET_AVX2 ZOL_AVX2_INLINE void sincRowLanes(const int32_t* pairs, const int16_t* row, __m256i* samples) {
    __m256i first[sincLanes / 8], second[sincLanes / 8];
    for (unsigned int v = 0; v < sincLanes / 8; ++v) first[v] = second[v] = _mm256_setzero_si256();
    for (unsigned int j = 0; j < Taps; j += 16) {
        // Taps j .. j + 7 are the first half's (zolSincInFirstHalf), j + 8 .. j + 15 the second's.
        addTapPair(pairs, row, j, first);
        addTapPair(pairs, row, j + 2, first);
        addTapPair(pairs, row, j + 4, first);
        addTapPair(pairs, row, j + 6, first);
        addTapPair(pairs, row, j + 8, second);
        addTapPair(pairs, row, j + 10, second);
        addTapPair(pairs, row, j + 12, second);
        addTapPair(pairs, row, j + 14, second);
    }
    ZOL_AVX2_UNROLL
    for (unsigned int v = 0; v < sincLanes / 8; ++v)
        samples[v] = sincSamples(_mm256_add_epi32(_mm256_srai_epi32(first[v], 1), _mm256_srai_epi32(second[v], 1)));
}

// Two sequences of 8 x n frames, a[0], b[0], a[1], b[1], ... into 2 x n vectors.
ZOL_TARGET_AVX2 ZOL_AVX2_INLINE void interleaveFrames(const __m256i* a, const __m256i* b, unsigned int n, __m256i* out) {
    ZOL_AVX2_UNROLL
    for (unsigned int i = 0; i < n; ++i) {
        const __m256i low = _mm256_unpacklo_epi32(a[i], b[i]), high = _mm256_unpackhi_epi32(a[i], b[i]);
        out[2 * i] = _mm256_permute2x128_si256(low, high, 0x20);
        out[2 * i + 1] = _mm256_permute2x128_si256(low, high, 0x31);
    }
}

// Vectors of eight frames a phase holds.
constexpr unsigned int sincLaneVectors = sincLanes / 8;

// Q phases' lanes (phase r's sincLaneVectors vectors from lanes[sincLaneVectors x r x stride] on)
// in frame order: the even phases' frames interleaved with the odd ones'.
template <unsigned int Q>
struct InFrameOrder {
    static ZOL_TARGET_AVX2 ZOL_AVX2_INLINE void put(const __m256i* lanes, unsigned int stride, __m256i* out) {
        __m256i even[Q / 2 * sincLaneVectors], odd[Q / 2 * sincLaneVectors];
        InFrameOrder<Q / 2>::put(lanes, 2 * stride, even);
        InFrameOrder<Q / 2>::put(lanes + sincLaneVectors * stride, 2 * stride, odd);
        interleaveFrames(even, odd, Q / 2 * sincLaneVectors, out);
    }
};
template <>
struct InFrameOrder<1> {
    static ZOL_TARGET_AVX2 ZOL_AVX2_INLINE void put(const __m256i* lanes, unsigned int, __m256i* out) {
        for (unsigned int v = 0; v < sincLaneVectors; ++v) out[v] = lanes[v];
    }
};

// The frames of a stretch at a step of 1 / Q frame (Q a power of two up to 8), Q x sincLanes at
// a time; returns the frames done.
template <zolMixSource Source, bool StereoOut, unsigned int Q>
ZOL_TARGET_AVX2 unsigned int sincLanesAvx2(const SincStretch& s, const zolMixGains& g, int32_t* left, int32_t* right) {
    constexpr bool stereoData = isStereoSource(Source);
    constexpr unsigned int taps = zolSincBaseTaps;
    constexpr unsigned int group = Q * sincLanes;
    const unsigned int groups = s.count / group;
    if (groups == 0) return 0;
    const uint64_t position = s.position - (static_cast<uint64_t>(s.origin) << 32);
    // The pairs the groups' last frames read.
    const uint64_t last = position + (static_cast<uint64_t>(groups) * group - 1) * s.step;
    const unsigned int pairs = static_cast<unsigned int>(last >> 32) + taps - 1;
    SincPairs p;
    pairWindowFrames(s.window.first, pairs, p.first);
    if (stereoData) pairWindowFrames(s.window.second, pairs, p.second);
    const __m256i left0 = _mm256_set1_epi32(g.left0), left1 = _mm256_set1_epi32(g.left1);
    const __m256i right0 = _mm256_set1_epi32(g.right0), right1 = _mm256_set1_epi32(g.right1);
    const int16_t* rows[Q];
    unsigned int at[Q];
    for (unsigned int r = 0; r < Q; ++r) {
        const uint64_t from = position + r * s.step;
        rows[r] = s.table.rows + static_cast<uintptr_t>(static_cast<uint32_t>(from) >> (32 - zolSincBasePhaseBits)) * taps;
        at[r] = static_cast<unsigned int>(from >> 32);
    }
    int32_t* l = left + s.first;
    int32_t* rt = right + s.first;
    for (unsigned int k = 0; k < groups; ++k, l += group, rt += group) {
        // Phase r's lanes from lanes1[sincLaneVectors x r] on: lane m is the group's frame r + Q x m.
        constexpr unsigned int vectors = Q * sincLaneVectors;
        __m256i lanes1[vectors], lanes2[vectors], frames1[vectors], frames2[vectors];
        ZOL_AVX2_UNROLL
        for (unsigned int r = 0; r < Q; ++r) {
            const unsigned int from = at[r] + k * sincLanes;
            sincRowLanes<taps>(p.first + from, rows[r], lanes1 + sincLaneVectors * r);
            if (stereoData) sincRowLanes<taps>(p.second + from, rows[r], lanes2 + sincLaneVectors * r);
        }
        InFrameOrder<Q>::put(lanes1, 1, frames1);
        if (stereoData) InFrameOrder<Q>::put(lanes2, 1, frames2);
        ZOL_AVX2_UNROLL
        for (unsigned int n = 0; n < vectors; ++n) {
            const __m256i s2 = stereoData ? frames2[n] : _mm256_setzero_si256();
            addSide<stereoData>(l + 8 * n, frames1[n], s2, left0, left1);
            if (StereoOut) addSide<stereoData>(rt + 8 * n, frames1[n], s2, right0, right1);
        }
    }
    return groups * group;
}

// The frames of a stretch read from the table for steps up to one frame.
template <zolMixSource Source, bool StereoOut>
ZOL_TARGET_AVX2 void sincRowFramesAvx2(const SincStretch& s, const zolMixGains& g, int32_t* left, int32_t* right) {
    unsigned int done = 0;
    switch (s.step) {
    case 1ull << 32: done = sincLanesAvx2<Source, StereoOut, 1>(s, g, left, right); break;
    case 1ull << 31: done = sincLanesAvx2<Source, StereoOut, 2>(s, g, left, right); break;
    case 1ull << 30: done = sincLanesAvx2<Source, StereoOut, 4>(s, g, left, right); break;
    case 1ull << 29: done = sincLanesAvx2<Source, StereoOut, 8>(s, g, left, right); break;
    default: break;
    }
    sincFramesAvx2<Source, StereoOut, zolSincBaseTaps, SincTaps::rows>(s, done, g, left, right);
}

struct Avx2SincStretch {
    // Mono sources sixteen frames at a time; stereo ones frame by frame.
    template <zolMixSource Source>
    static ZOL_TARGET_AVX2 void convert(const unsigned char* from, unsigned int count, int16_t* first,
                                        int16_t* second) {
        unsigned int k = 0;
        if (Source == zolSource16Mono)
            for (; k + 16 <= count; k += 16)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + k),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 2 * k)));
        if (Source == zolSource8Mono)
            for (; k + 16 <= count; k += 16) {
                const __m256i bytes = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + k),
                                    _mm256_xor_si256(_mm256_slli_epi16(bytes, 8), _mm256_set1_epi16(static_cast<short>(0x8000))));
            }
        convertWindowFrames<Source>(from + k * bytesPerFrame(Source), count - k, first + k, second + k);
    }

    template <zolMixSource Source, bool StereoOut>
    static void frames(const SincStretch& s, const zolMixGains& g, int32_t* left, int32_t* right) {
        // The table for steps up to one frame is read as it stands and has a fixed number of
        // taps, so its loops unroll. Eight steps that make whole frames (a sound rate that
        // divides the output's, 8 x it, ...) repeat the other tables' coefficients.
        if (!s.table.interpolated && s.table.taps == zolSincBaseTaps && s.table.phaseBits == zolSincBasePhaseBits)
            sincRowFramesAvx2<Source, StereoOut>(s, g, left, right);
        else if (static_cast<uint32_t>(s.step * 8) == 0)
            sincFramesAvx2<Source, StereoOut, 0, SincTaps::repeating>(s, 0, g, left, right);
        else
            sincFramesAvx2<Source, StereoOut, 0, SincTaps::interpolated>(s, 0, g, left, right);
    }
};

// A filtered voice: its sections run a block of four frames at a time, the block's outputs in
// the four 64-bit lanes (exact 64-bit products of the 32-bit weights and samples, the low 32
// bits of the shifted sums kept, as the plain loop's cast keeps them), then eight frames at a
// time are limited and added at the gains.
struct Avx2FilterLoops {
    // The blocks of count frames (a whole number of blocks) of each signal from a history that
    // stands at a block's start, in place.
    template <int Signals>
    static ZOL_TARGET_AVX2 void sectionBlocks(const zolBiquadBlock& b, zolBiquadHistory* history,
                                              int32_t* const (&signals)[2], unsigned int count) {
        __m256i w[8];
        for (int c = 0; c < 8; ++c)
            w[c] = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.column[c])));
        const __m256i half = _mm256_set1_epi64x(int64_t{1} << (zolBiquadFractionBits - 1));
        const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        const __m256i last1 = _mm256_set1_epi32(b.column[6][3]), last2 = _mm256_set1_epi32(b.column[7][3]);
        const __m256i before1 = _mm256_set1_epi32(b.column[6][2]), before2 = _mm256_set1_epi32(b.column[7][2]);
        // Each lane's low 32 bits are what the products read.
        __m256i x2[Signals], x1[Signals], y1[Signals], y2[Signals];
        for (int s = 0; s < Signals; ++s) {
            x2[s] = _mm256_set1_epi32(history[s].x2), x1[s] = _mm256_set1_epi32(history[s].x1);
            y1[s] = _mm256_set1_epi32(history[s].y1), y2[s] = _mm256_set1_epi32(history[s].y2);
        }
        for (unsigned int i = 0; i < count; i += zolBiquadBlockFrames) {
            for (int s = 0; s < Signals; ++s) {
                int32_t* const at = signals[s] + i;
                const __m256i in0 = _mm256_set1_epi32(at[0]), in1 = _mm256_set1_epi32(at[1]);
                const __m256i in2 = _mm256_set1_epi32(at[2]), in3 = _mm256_set1_epi32(at[3]);
                __m256i forward = _mm256_add_epi64(_mm256_mul_epi32(w[0], x2[s]), _mm256_mul_epi32(w[1], x1[s]));
                forward = _mm256_add_epi64(forward, _mm256_add_epi64(_mm256_mul_epi32(w[2], in0), _mm256_mul_epi32(w[3], in1)));
                forward = _mm256_add_epi64(forward, _mm256_add_epi64(_mm256_mul_epi32(w[4], in2), _mm256_mul_epi32(w[5], in3)));
                forward = _mm256_add_epi64(_mm256_slli_epi64(forward, 7), half);
                const __m256i back = _mm256_add_epi64(_mm256_mul_epi32(w[6], y1[s]), _mm256_mul_epi32(w[7], y2[s]));
                const __m256i y = _mm256_srli_epi64(_mm256_add_epi64(forward, back), zolBiquadFractionBits);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                                 _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(y, evens)));
                // The next block's history, its outputs 3 and 2 in every lane, made again from
                // this one's rather than moved out of y: one multiply from the last.
                const __m256i last = _mm256_add_epi64(_mm256_mul_epi32(last1, y1[s]), _mm256_mul_epi32(last2, y2[s]));
                const __m256i before = _mm256_add_epi64(_mm256_mul_epi32(before1, y1[s]), _mm256_mul_epi32(before2, y2[s]));
                y1[s] = _mm256_srli_epi64(_mm256_add_epi64(_mm256_permute4x64_epi64(forward, 0xFF), last), zolBiquadFractionBits);
                y2[s] = _mm256_srli_epi64(_mm256_add_epi64(_mm256_permute4x64_epi64(forward, 0xAA), before), zolBiquadFractionBits);
                x2[s] = in2, x1[s] = in3;
            }
        }
        for (int s = 0; s < Signals; ++s)
            history[s] = zolBiquadHistory{_mm256_cvtsi256_si32(x1[s]), _mm256_cvtsi256_si32(x2[s]),
                                          _mm256_cvtsi256_si32(y1[s]), _mm256_cvtsi256_si32(y2[s]), {}, {}, 0};
    }
    // Up to the next block's start frame by frame, then whole blocks, then the rest.
    template <bool StereoSource>
    static ZOL_TARGET_AVX2 void sections(const zolBiquadBlock& b, zolBiquadHistory* history, int32_t* first,
                                         int32_t* second, unsigned int count) {
        const unsigned int phase = history[0].phase;
        unsigned int lead = phase ? zolBiquadBlockFrames - phase : 0;
        lead = lead < count ? lead : count;
        filterSections<StereoSource>(b, history, first, second, lead);
        const unsigned int blocks = (count - lead) / zolBiquadBlockFrames * zolBiquadBlockFrames;
        int32_t* const signals[2] = {first + lead, second + lead};
        if (blocks) sectionBlocks<StereoSource ? 2 : 1>(b, history, signals, blocks);
        const unsigned int done = lead + blocks;
        filterSections<StereoSource>(b, history, first + done, second + done, count - done);
    }
    template <bool StereoSource>
    static ZOL_TARGET_AVX2 void addSide(int32_t* sums, __m256i y1, __m256i y2, __m256i w1, __m256i w2) {
        __m256i part = _mm256_mullo_epi32(y1, w1);
        if (StereoSource) part = _mm256_add_epi32(part, _mm256_mullo_epi32(y2, w2));
        __m256i* const p = reinterpret_cast<__m256i*>(sums);
        _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p), _mm256_srai_epi32(part, 7)));
    }
    template <bool StereoSource, bool StereoOut>
    static ZOL_TARGET_AVX2 void filterAdd(const zolBiquadBlock& b, zolBiquadHistory* history, int32_t* first,
                                          int32_t* second, unsigned int count, const zolMixGains& g, int32_t* left,
                                          int32_t* right) {
        sections<StereoSource>(b, history, first, second, count);
        const __m256i high = _mm256_set1_epi32(zolFilterOutputLimit), low = _mm256_set1_epi32(-zolFilterOutputLimit);
        const __m256i left0 = _mm256_set1_epi32(g.left0), left1 = _mm256_set1_epi32(g.left1);
        const __m256i right0 = _mm256_set1_epi32(g.right0), right1 = _mm256_set1_epi32(g.right1);
        unsigned int i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i y1 =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + i)), low), high);
            const __m256i y2 = StereoSource ? _mm256_min_epi32(_mm256_max_epi32(_mm256_loadu_si256(
                                                                   reinterpret_cast<const __m256i*>(second + i)), low),
                                                               high)
                                            : _mm256_setzero_si256();
            addSide<StereoSource>(left + i, y1, y2, left0, left1);
            if (StereoOut) addSide<StereoSource>(right + i, y1, y2, right0, right1);
        }
        addFilteredFrames<StereoSource, StereoOut>(first, second, i, count, g, left, right);
    }
};

struct Avx2SincLoops {
    template <zolMixSource Source, bool StereoOut>
    static void accumulateSinc(const zolMixSincRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
        accumulateSincFrames<Source, StereoOut, Avx2SincStretch>(run, 0, gains, left, right);
    }
};
} // namespace

zolAccumulateSincFn zolAvx2AccumulateSinc(zolMixSource source, bool stereoOut) {
    return zolAccumulateSincLoop<Avx2SincLoops>(source, stereoOut);
}

zolFilterAddFn zolAvx2FilterAdd(bool stereoSource, bool stereoOut) {
    return zolFilterAddLoop<Avx2FilterLoops>(stereoSource, stereoOut);
}

zolTrackPairFn zolAvx2TrackPair(bool stereoOut) { return stereoOut ? trackPairAvx2<true> : trackPairAvx2<false>; }

zolTrackFn zolAvx2Track(bool stereoOut) { return stereoOut ? trackAvx2<true> : trackAvx2<false>; }

zolAccumulateFn zolAvx2Accumulate(zolMixSource source, bool stereoOut) {
    return zolAccumulateLoop<Avx2Loops>(source, stereoOut);
}

zolAccumulateFineFn zolAvx2AccumulateFine(zolMixSource source, bool stereoOut) {
    return zolAccumulateFineLoop<Avx2Loops>(source, stereoOut);
}

// Eight frames at a time in 32-bit lanes: own x gain is own x (gain >> 7) plus
// (own x (gain & 127)) >> 7, whose floor after the rest of the shift is exactly the 64-bit
// product's (the low part's dropped bits stay below one unit of it); both parts fit 31 bits.
// Lanes wrap where their frames are past count: those results are never stored.
ZOL_TARGET_AVX2 void zolAvx2Spread(const int32_t* own, unsigned int count, int32_t level, int32_t step, int shift,
                                   int32_t* side) {
    const __m128i rest = _mm_cvtsi32_si128(shift - 7);
    const __m256i lowBits = _mm256_set1_epi32(127);
    const __m256i stride = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step) * 8u));
    __m256i levels = _mm256_add_epi32(_mm256_set1_epi32(level),
                                      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(step)));
    unsigned int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i gain = _mm256_srai_epi32(levels, 16);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + i));
        const __m256i high = _mm256_mullo_epi32(v, _mm256_srai_epi32(gain, 7));
        const __m256i low = _mm256_srai_epi32(_mm256_mullo_epi32(v, _mm256_and_si256(gain, lowBits)), 7);
        const __m256i add = _mm256_sra_epi32(_mm256_add_epi32(high, low), rest);
        __m256i* out = reinterpret_cast<__m256i*>(side + i);
        _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), add));
        levels = _mm256_add_epi32(levels, stride);
    }
    zolSpreadFrames(own, i, count, level, step, shift, side);
}

// Only the 16-bit stereo pass gains from the wider registers; the others are those of SSE2.
zolStoreFn zolAvx2Store(bool output16Bit, bool outputStereo) {
    return output16Bit && outputStereo ? storeAvx2Stereo16 : zolSse2Store(output16Bit, outputStereo);
}
#endif

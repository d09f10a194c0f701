// The plain per-frame accumulate and store loops, shared by the generic kernels and the tails
// of the vector ones. Internal linkage on purpose: a copy compiled inside a vector translation
// unit must never stand in for the plain one.
#ifndef ZOL_MIX_LOOPS_HPP
#define ZOL_MIX_LOOPS_HPP

#include "speaker/zolBiquad.hpp"
#include "speaker/zolMixKernels.hpp"

namespace {
// Sample data may start at any byte of an image, so 16-bit samples are read bytewise.
inline int32_t readSample16(const unsigned char* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline int32_t readSample8(const unsigned char* p) { return (p[0] - 128) * 256; }

constexpr bool isStereoSource(zolMixSource source) {
    return source == zolSource8Stereo || source == zolSource16Stereo;
}

template <zolMixSource Source>
inline void readFrame(const unsigned char* data, uint32_t frame, int32_t& s1, int32_t& s2) {
    const uintptr_t f = frame;
    switch (Source) {
    case zolSource8Mono:
        s1 = readSample8(data + f);
        break;
    case zolSource8Stereo:
        s1 = readSample8(data + 2 * f);
        s2 = readSample8(data + 2 * f + 1);
        break;
    case zolSource16Mono:
        s1 = readSample16(data + 2 * f);
        break;
    case zolSource16Stereo:
        s1 = readSample16(data + 4 * f);
        s2 = readSample16(data + 4 * f + 2);
        break;
    }
}

// Frame i's samples added into its sums (right is not touched for mono output).
template <zolMixSource Source, bool StereoOut>
inline void addFrame(const zolMixGains& g, int32_t s1, int32_t s2, int32_t* left, int32_t* right, unsigned int i) {
    if (isStereoSource(Source)) {
        left[i] += g.left0 * s1 + g.left1 * s2;
        if (StereoOut) right[i] += g.right0 * s1 + g.right1 * s2;
    } else {
        left[i] += g.left0 * s1;
        if (StereoOut) right[i] += g.right0 * s1;
    }
}

// Frames first .. run.count - 1 of a run.
template <zolMixSource Source, bool StereoOut>
inline void accumulateFrames(const zolMixRun& run, unsigned int first, const zolMixGains& g, int32_t* left,
                             int32_t* right) {
    // Locals: the sums are stored through pointers that could otherwise alias the run.
    const unsigned char* const data = run.data;
    const uint32_t step = run.step;
    const unsigned int count = run.count;
    uint32_t position = run.cursor + first * step;
    for (unsigned int i = first; i < count; ++i, position += step) {
        int32_t s1;
        int32_t s2 = 0;
        readFrame<Source>(data, position >> 8, s1, s2);
        addFrame<Source, StereoOut>(g, s1, s2, left, right, i);
    }
}

// The quality mode's frames first .. run.count - 1 of a run.
template <zolMixSource Source, bool StereoOut>
inline void accumulateFineFrames(const zolMixFineRun& run, unsigned int first, const zolMixGains& g, int32_t* left,
                                 int32_t* right) {
    const unsigned char* const data = run.data;
    const uint64_t step = run.step;
    const unsigned int count = run.count;
    uint64_t position = run.position + first * step;
    for (unsigned int i = first; i < count; ++i, position += step) {
        const uint32_t frame = static_cast<uint32_t>(position >> 32);
        const int32_t weight = static_cast<int32_t>(static_cast<uint32_t>(position) >> 18) & run.weightMask;
        int32_t a1, b1;
        int32_t a2 = 0;
        int32_t b2 = 0;
        readFrame<Source>(data, frame, a1, a2);
        readFrame<Source>(data, frame < run.lastFrame ? frame + 1 : run.frameAfterLast, b1, b2);
        const int32_t s1 = a1 + (((b1 - a1) * weight) >> 14);
        const int32_t s2 = a2 + (((b2 - a2) * weight) >> 14);
        addFrame<Source, StereoOut>(g, s1, s2, left, right, i);
    }
}

// A module track's frames first .. run.count - 1 of a run.
template <bool StereoOut>
inline void zolTrackFrames(const zolMixTrackRun& run, unsigned int first, int32_t gainLeft, int32_t gainRight,
                           int32_t* left, int32_t* right) {
    uint64_t position = run.fraction + static_cast<uint64_t>(first) * run.step;
    for (unsigned int i = first; i < run.count; ++i, position += run.step) {
        const int32_t sample = run.data[position >> 16] * zolTrackSampleScale;
        left[i] += gainLeft * sample;
        if (StereoOut) right[i] += gainRight * sample;
    }
}

// A positioned voice's frames first .. count - 1 into one side (zolSpreadFn), the product in
// 64 bits.
inline void zolSpreadFrames(const int32_t* own, unsigned int first, unsigned int count, int32_t level, int32_t step,
                            int shift, int32_t* side) {
    int64_t at = level + static_cast<int64_t>(first) * step;
    for (unsigned int i = first; i < count; ++i, at += step)
        side[i] += static_cast<int32_t>((static_cast<int64_t>(own[i]) * (static_cast<int32_t>(at) >> 16)) >> shift);
}

// A filtered voice's source channels through its section, in place.
template <bool StereoSource>
inline void filterSections(const zolBiquadBlock& b, zolBiquadHistory* history, int32_t* first, int32_t* second,
                           unsigned int count) {
    zolBiquadBlockRun(b, history[0], first, first, count);
    if (StereoSource) zolBiquadBlockRun(b, history[1], second, second, count);
}

// Filtered frames first .. count - 1, limited, added into the sums at the gains (zolFilterAddFn).
template <bool StereoSource, bool StereoOut>
inline void addFilteredFrames(const int32_t* first, const int32_t* second, unsigned int from, unsigned int count,
                              const zolMixGains& g, int32_t* left, int32_t* right) {
    for (unsigned int i = from; i < count; ++i) {
        const int32_t y1 = zolFilterLimit(first[i]);
        const int32_t y2 = StereoSource ? zolFilterLimit(second[i]) : 0;
        left[i] += (y1 * g.left0 + y2 * g.left1) >> 7;
        if (StereoOut) right[i] += (y1 * g.right0 + y2 * g.right1) >> 7;
    }
}

// The store's one clamp: sums shifted down (arithmetic, toward minus infinity) and clamped to
// the output range, for 32-bit and 64-bit sums alike.
template <class Sum>
inline int32_t clampShifted(Sum sum, int shift, int32_t low, int32_t high) {
    const Sum v = sum >> shift;
    return v < low ? low : (v > high ? high : static_cast<int32_t>(v));
}

// A 16-bit signed little-endian sample.
template <class Sum>
inline void putSample16(unsigned char* p, Sum sum) {
    const int32_t v = clampShifted(sum, 7, -32768, 32767);
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// An 8-bit unsigned sample.
template <class Sum>
inline void putSample8(unsigned char* p, Sum sum) {
    *p = static_cast<unsigned char>(clampShifted(sum, 15, -128, 127) + 128);
}

// Frames first .. frames - 1 stored; Clear also zeroes the sums it read.
template <bool Output16, bool Stereo, bool Clear, class Sum>
inline void storeFrames(Sum* left, Sum* right, unsigned int first, unsigned int frames, unsigned char* out) {
    constexpr unsigned int frameBytes = (Output16 ? 2 : 1) * (Stereo ? 2 : 1);
    for (unsigned int i = first; i < frames; ++i) {
        unsigned char* p = out + i * frameBytes;
        if (Output16) {
            putSample16(p, left[i]);
            if (Stereo) putSample16(p + 2, right[i]);
        } else {
            putSample8(p, left[i]);
            if (Stereo) putSample8(p + 1, right[i]);
        }
        if constexpr (Clear) {
            left[i] = 0;
            if (Stereo) right[i] = 0;
        }
    }
}
} // namespace

// The table of a kernel set: Set::accumulate for every source format and output channel count.
template <class Set>
zolAccumulateFn zolAccumulateLoop(zolMixSource source, bool stereoOut) {
    static const zolAccumulateFn loops[4][2] = {
        {Set::template accumulate<zolSource8Mono, false>, Set::template accumulate<zolSource8Mono, true>},
        {Set::template accumulate<zolSource8Stereo, false>, Set::template accumulate<zolSource8Stereo, true>},
        {Set::template accumulate<zolSource16Mono, false>, Set::template accumulate<zolSource16Mono, true>},
        {Set::template accumulate<zolSource16Stereo, false>, Set::template accumulate<zolSource16Stereo, true>},
    };
    return loops[source][stereoOut];
}

// The same for the quality mode's Set::accumulateFine.
template <class Set>
zolAccumulateFineFn zolAccumulateFineLoop(zolMixSource source, bool stereoOut) {
    static const zolAccumulateFineFn loops[4][2] = {
        {Set::template accumulateFine<zolSource8Mono, false>, Set::template accumulateFine<zolSource8Mono, true>},
        {Set::template accumulateFine<zolSource8Stereo, false>, Set::template accumulateFine<zolSource8Stereo, true>},
        {Set::template accumulateFine<zolSource16Mono, false>, Set::template accumulateFine<zolSource16Mono, true>},
        {Set::template accumulateFine<zolSource16Stereo, false>,
         Set::template accumulateFine<zolSource16Stereo, true>},
    };
    return loops[source][stereoOut];
}

// The same for Set::filterAdd, by source and output channel count.
template <class Set>
zolFilterAddFn zolFilterAddLoop(bool stereoSource, bool stereoOut) {
    static const zolFilterAddFn loops[2][2] = {
        {Set::template filterAdd<false, false>, Set::template filterAdd<false, true>},
        {Set::template filterAdd<true, false>, Set::template filterAdd<true, true>},
    };
    return loops[stereoSource][stereoOut];
}

#endif

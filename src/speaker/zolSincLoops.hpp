// The band-limited mode's plain loops: source frames converted once into a planar window of
// 16-bit samples (with the silence before the data, the loop's wrap-around or the held last
// frame already in place), then every output frame's taps read from the window. The vector sets
// share the window and bring their own per-frame sums. Internal linkage, as zolMixLoops.hpp.
#ifndef ZOL_SINC_LOOPS_HPP
#define ZOL_SINC_LOOPS_HPP

#include "speaker/zolMixLoops.hpp"

namespace {
// Source frames a window holds: enough for a sub-block's worth of frames at step 1 and more.
constexpr unsigned int sincWindowFrames = 512 + zolSincMaxTaps;

struct SincWindow {
    int16_t first[sincWindowFrames];
    int16_t second[sincWindowFrames]; // stereo sources' second channel
};

template <zolMixSource Source>
inline void putWindowFrame(const unsigned char* data, uint32_t frame, SincWindow& w, unsigned int n) {
    int32_t s1, s2 = 0;
    readFrame<Source>(data, frame, s1, s2);
    w.first[n] = static_cast<int16_t>(s1);
    if (isStereoSource(Source)) w.second[n] = static_cast<int16_t>(s2);
}

// Source frames 0 .. count - 1 from from on into first (and second) 0 .. count - 1, one by one.
template <zolMixSource Source>
inline void convertWindowFrames(const unsigned char* from, unsigned int count, int16_t* first, int16_t* second) {
    // The window never overlaps the data: saying so lets the compiler widen the loop.
    int16_t* __restrict to1 = first;
    int16_t* __restrict to2 = second;
    for (unsigned int k = 0; k < count; ++k) {
        int32_t s1, s2 = 0;
        readFrame<Source>(from, k, s1, s2);
        to1[k] = static_cast<int16_t>(s1);
        if (isStereoSource(Source)) to2[k] = static_cast<int16_t>(s2);
    }
}

constexpr unsigned int bytesPerFrame(zolMixSource source) {
    return (isStereoSource(source) ? 2 : 1) * (source == zolSource8Mono || source == zolSource8Stereo ? 1 : 2);
}

// Window frames 0 .. frames - 1 from source frame base on, by the run's rules for frames
// outside the data; those within it converted by Stretch::convert.
template <zolMixSource Source, class Stretch>
inline void fillSincWindow(const zolMixSincRun& run, int64_t base, unsigned int frames, SincWindow& w) {
    unsigned int n = 0;
    for (; n < frames && base + n < 0; ++n) {
        w.first[n] = 0;
        if (isStereoSource(Source)) w.second[n] = 0;
    }
    // The frames within the data, converted in one stretch
    // (none for a window that starts past the last frame, which a loop's position may).
    int64_t inside = static_cast<int64_t>(run.lastFrame) + 1 - (base + n);
    if (inside < 0) inside = 0;
    const unsigned int end = inside < static_cast<int64_t>(frames - n) ? n + static_cast<unsigned int>(inside) : frames;
    if (end > n) {
        Stretch::template convert<Source>(run.data + static_cast<uintptr_t>(base + n) * bytesPerFrame(Source), end - n,
                                          w.first + n, w.second + n);
        n = end;
    }
    if (n == frames) return;
    if (run.loopFrames == 0) {
        for (; n < frames; ++n) putWindowFrame<Source>(run.data, run.lastFrame, w, n);
        return;
    }
    uint32_t into = static_cast<uint32_t>((base + n - run.lastFrame - 1) % run.loopFrames);
    for (; n < frames; ++n) {
        putWindowFrame<Source>(run.data, run.loopFirst + into, w, n);
        if (++into == run.loopFrames) into = 0;
    }
}

// Output frames whose taps all lie in a window: frame first + n is read at position + n x step,
// and its first tap is window frame (position + n x step) >> 32, less origin.
struct SincStretch {
    const SincWindow& window;
    const zolSincTable& table;
    int64_t origin;
    uint64_t position;
    uint64_t step;
    unsigned int first;
    unsigned int count;
};

// The plain loop over a stretch's frames from frame first + done on.
template <zolMixSource Source, bool StereoOut>
inline void sincStretchFrames(const SincStretch& s, unsigned int done, const zolMixGains& g, int32_t* left,
                              int32_t* right) {
    const unsigned int taps = s.table.taps;
    uint64_t position = s.position + done * s.step;
    for (unsigned int n = done; n < s.count; ++n, position += s.step) {
        const uint32_t fraction = static_cast<uint32_t>(position);
        const int16_t* row = zolSincRowOf(s.table, fraction);
        const int32_t weight = zolSincWeightOf(s.table, fraction);
        const unsigned int at = static_cast<unsigned int>(static_cast<int64_t>(position >> 32) - s.origin);
        const int16_t* x1 = s.window.first + at;
        const int16_t* x2 = s.window.second + at;
        int32_t halves1[2] = {0, 0}, halves2[2] = {0, 0};
        // Sixteen taps at a time: their first eight to the first half, the others to the second.
        for (unsigned int j = 0; j < taps; j += 16)
            for (unsigned int k = j; k < j + 16; ++k) {
                const int32_t c = zolSincCoefficient(row, taps, k, weight);
                const unsigned int half = k < j + 8 ? 0 : 1;
                halves1[half] += c * x1[k];
                if (isStereoSource(Source)) halves2[half] += c * x2[k];
            }
        addFrame<Source, StereoOut>(g, zolSincSample(zolSincHalves(halves1[0], halves1[1])),
                                    zolSincSample(zolSincHalves(halves2[0], halves2[1])), left, right, s.first + n);
    }
}

// The plain set's stretches.
struct PlainSincStretch {
    template <zolMixSource Source>
    static void convert(const unsigned char* from, unsigned int count, int16_t* first, int16_t* second) {
        convertWindowFrames<Source>(from, count, first, second);
    }
    template <zolMixSource Source, bool StereoOut>
    static void frames(const SincStretch& s, const zolMixGains& g, int32_t* left, int32_t* right) {
        sincStretchFrames<Source, StereoOut>(s, 0, g, left, right);
    }
};

// Frames first .. run.count - 1 of a run, a window at a time, each window's frames by
// Stretch::frames.
template <zolMixSource Source, bool StereoOut, class Stretch>
inline void accumulateSincFrames(const zolMixSincRun& run, unsigned int first, const zolMixGains& g, int32_t* left,
                                 int32_t* right) {
    SincWindow window;
    const unsigned int taps = run.table->taps;
    const int64_t before = taps / 2 - 1; // taps ahead of the position's frame
    const uint64_t step = run.step;
    const unsigned int count = run.count;
    uint64_t position = run.position + first * step;
    unsigned int i = first;
    while (i < count) {
        const int64_t base = static_cast<int64_t>(position >> 32) - before;
        unsigned int frames = taps;
        if (step < (static_cast<uint64_t>(sincWindowFrames - taps) << 32)) {
            const uint64_t last = position + (count - 1 - i) * step;
            const int64_t needed = static_cast<int64_t>(last >> 32) - before + taps - base;
            frames = needed < sincWindowFrames ? static_cast<unsigned int>(needed) : sincWindowFrames;
        }
        fillSincWindow<Source, Stretch>(run, base, frames, window);
        // The frames up to the last whose taps all lie in the window.
        const uint64_t beyond = static_cast<uint64_t>(base + before + frames - taps + 1) << 32;
        const uint64_t fitting = step ? (beyond - 1 - position) / step + 1 : count; // a step of 0 stays
        const unsigned int n = fitting < count - i ? static_cast<unsigned int>(fitting) : count - i;
        Stretch::template frames<Source, StereoOut>(SincStretch{window, *run.table, base + before, position, step, i, n},
                                                   g, left, right);
        i += n;
        position += n * step;
    }
}
} // namespace

// The table of a kernel set's band-limited loops: Set::accumulateSinc for every source format
// and output channel count.
template <class Set>
zolAccumulateSincFn zolAccumulateSincLoop(zolMixSource source, bool stereoOut) {
    static const zolAccumulateSincFn loops[4][2] = {
        {Set::template accumulateSinc<zolSource8Mono, false>, Set::template accumulateSinc<zolSource8Mono, true>},
        {Set::template accumulateSinc<zolSource8Stereo, false>, Set::template accumulateSinc<zolSource8Stereo, true>},
        {Set::template accumulateSinc<zolSource16Mono, false>, Set::template accumulateSinc<zolSource16Mono, true>},
        {Set::template accumulateSinc<zolSource16Stereo, false>,
         Set::template accumulateSinc<zolSource16Stereo, true>},
    };
    return loops[source][stereoOut];
}

#endif

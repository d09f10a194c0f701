// The plain C++ kernel set, for every CPU: its accumulate loops, its store passes and the
// store pass for sums that outgrew 32 bits.
#include "speaker/zolSincLoops.hpp"

namespace {
// The loops of this set, one per source format and output channel count.
struct GenericLoops {
    template <zolMixSource Source, bool StereoOut>
    static void accumulate(const zolMixRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
        accumulateFrames<Source, StereoOut>(run, 0, gains, left, right);
    }
    template <zolMixSource Source, bool StereoOut>
    static void accumulateFine(const zolMixFineRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
        accumulateFineFrames<Source, StereoOut>(run, 0, gains, left, right);
    }
    template <zolMixSource Source, bool StereoOut>
    static void accumulateSinc(const zolMixSincRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
        accumulateSincFrames<Source, StereoOut, PlainSincStretch>(run, 0, gains, left, right);
    }
    template <bool StereoSource, bool StereoOut>
    static void filterAdd(const zolBiquadBlock& b, zolBiquadHistory* history, int32_t* first, int32_t* second,
                          unsigned int count, const zolMixGains& gains, int32_t* left, int32_t* right) {
        filterSections<StereoSource>(b, history, first, second, count);
        addFilteredFrames<StereoSource, StereoOut>(first, second, 0, count, gains, left, right);
    }
};

template <bool Output16, bool Stereo>
void storeGeneric(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    storeFrames<Output16, Stereo, true>(left, right, 0, frames, out);
}

template <bool StereoOut>
void trackGeneric(const zolMixTrackRun& run, int32_t gainLeft, int32_t gainRight, int32_t* left, int32_t* right) {
    zolTrackFrames<StereoOut>(run, 0, gainLeft, gainRight, left, right);
}

// Two tracks' runs of one length in one pass.
template <bool StereoOut>
void trackPairGeneric(const zolMixTrackRun& a, const zolMixTrackRun& b, const zolTrackPairGains& g, int32_t* left,
                      int32_t* right) {
    uint64_t positionA = a.fraction, positionB = b.fraction;
    for (unsigned int i = 0; i < a.count; ++i, positionA += a.step, positionB += b.step) {
        const int32_t sampleA = a.data[positionA >> 16] * zolTrackSampleScale;
        const int32_t sampleB = b.data[positionB >> 16] * zolTrackSampleScale;
        left[i] += g.left[0] * sampleA + g.left[1] * sampleB;
        if (StereoOut) right[i] += g.right[0] * sampleA + g.right[1] * sampleB;
    }
}

const zolStoreFn genericStores[2][2] = {
    {storeGeneric<false, false>, storeGeneric<false, true>},
    {storeGeneric<true, false>, storeGeneric<true, true>},
};
} // namespace

zolAccumulateFn zolGenericAccumulate(zolMixSource source, bool stereoOut) {
    return zolAccumulateLoop<GenericLoops>(source, stereoOut);
}

zolAccumulateFineFn zolGenericAccumulateFine(zolMixSource source, bool stereoOut) {
    return zolAccumulateFineLoop<GenericLoops>(source, stereoOut);
}

zolAccumulateSincFn zolGenericAccumulateSinc(zolMixSource source, bool stereoOut) {
    return zolAccumulateSincLoop<GenericLoops>(source, stereoOut);
}

zolFilterAddFn zolGenericFilterAdd(bool stereoSource, bool stereoOut) {
    return zolFilterAddLoop<GenericLoops>(stereoSource, stereoOut);
}

zolStoreFn zolGenericStore(bool output16Bit, bool outputStereo) { return genericStores[output16Bit][outputStereo]; }

zolTrackFn zolGenericTrack(bool stereoOut) { return stereoOut ? trackGeneric<true> : trackGeneric<false>; }

zolTrackPairFn zolGenericTrackPair(bool stereoOut) {
    return stereoOut ? trackPairGeneric<true> : trackPairGeneric<false>;
}

void zolGenericSpread(const int32_t* own, unsigned int count, int32_t level, int32_t step, int shift, int32_t* side) {
    zolSpreadFrames(own, 0, count, level, step, shift, side);
}

void zolStoreWide(const int64_t* left, const int64_t* right, unsigned int frames, bool output16Bit, bool outputStereo,
                  unsigned char* out) {
    if (output16Bit) {
        if (outputStereo)
            storeFrames<true, true, false>(left, right, 0, frames, out);
        else
            storeFrames<true, false, false>(left, right, 0, frames, out);
    } else {
        if (outputStereo)
            storeFrames<false, true, false>(left, right, 0, frames, out);
        else
            storeFrames<false, false, false>(left, right, 0, frames, out);
    }
}

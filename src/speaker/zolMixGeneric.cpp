// The plain C++ kernel set, for every CPU: its accumulate loops, its store passes and the
// store pass for sums that outgrew 32 bits.
#include "speaker/zolMixLoops.hpp"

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
};

template <bool Output16, bool Stereo>
void storeGeneric(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out) {
    storeFrames<Output16, Stereo, true>(left, right, 0, frames, out);
}

template <bool StereoOut>
void trackGeneric(const zolMixTrackRun& run, int32_t gainLeft, int32_t gainRight, int32_t* left, int32_t* right) {
    zolTrackFrames<StereoOut>(run, 0, gainLeft, gainRight, left, right);
}

template <bool StereoOut>
void trackPairGeneric(const zolMixTrackRun& a, const zolMixTrackRun& b, const zolTrackPairGains& gains, int32_t* left,
                      int32_t* right) {
    zolTrackPairFrames<StereoOut>(a, b, 0, gains, left, right);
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

zolStoreFn zolGenericStore(bool output16Bit, bool outputStereo) { return genericStores[output16Bit][outputStereo]; }

zolTrackFn zolGenericTrack(bool stereoOut) { return stereoOut ? trackGeneric<true> : trackGeneric<false>; }

zolTrackPairFn zolGenericTrackPair(bool stereoOut) {
    return stereoOut ? trackPairGeneric<true> : trackPairGeneric<false>;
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

// The accumulate loops in plain C++, for every CPU.
#include "speaker/zolMixLoops.hpp"

namespace {
// The loops of this set, one per source format and output channel count.
struct GenericLoops {
    template <zolMixSource Source, bool StereoOut>
    static void accumulate(const zolMixRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
        accumulateFrames<Source, StereoOut>(run, 0, gains, left, right);
    }
};
} // namespace

zolAccumulateFn zolGenericAccumulate(zolMixSource source, bool stereoOut) {
    return zolAccumulateLoop<GenericLoops>(source, stereoOut);
}

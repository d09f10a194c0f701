// The accumulate loops in plain C++, for every CPU.
#include "speaker/zolMixLoops.hpp"

namespace {
template <zolMixSource Source, bool StereoOut>
void accumulate(const zolMixRun& run, const zolMixGains& gains, int32_t* left, int32_t* right) {
    accumulateFrames<Source, StereoOut>(run, 0, gains, left, right);
}

const zolAccumulateFn loops[4][2] = {
    {accumulate<zolSource8Mono, false>, accumulate<zolSource8Mono, true>},
    {accumulate<zolSource8Stereo, false>, accumulate<zolSource8Stereo, true>},
    {accumulate<zolSource16Mono, false>, accumulate<zolSource16Mono, true>},
    {accumulate<zolSource16Stereo, false>, accumulate<zolSource16Stereo, true>},
};
} // namespace

zolAccumulateFn zolGenericAccumulate(zolMixSource source, bool stereoOut) { return loops[source][stereoOut]; }

// Chooses the mixer's kernel set for the CPU the library runs on.
#include <atomic>

#include "speaker/zolMixKernels.hpp"

#if ZOL_MIX_X86 && defined(_MSC_VER) && !defined(__clang__)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace {
zolMixKernels makeKernels(zolAccumulateFn (*accumulate)(zolMixSource, bool),
                          zolAccumulateFineFn (*accumulateFine)(zolMixSource, bool),
                          zolAccumulateSincFn (*accumulateSinc)(zolMixSource, bool), zolStoreFn (*store)(bool, bool),
                          zolTrackFn (*track)(bool) = zolGenericTrack,
                          zolTrackPairFn (*trackPair)(bool) = zolGenericTrackPair,
                          zolSpreadFn spread = zolGenericSpread,
                          zolFilterAddFn (*filterAdd)(bool, bool) = zolGenericFilterAdd) {
    zolMixKernels k;
    k.spread = spread;
    for (int source = 0; source < 2; ++source)
        for (int stereo = 0; stereo < 2; ++stereo) k.filterAdd[source][stereo] = filterAdd(source != 0, stereo != 0);
    for (int stereo = 0; stereo < 2; ++stereo) {
        k.track[stereo] = track(stereo != 0);
        k.trackPair[stereo] = trackPair(stereo != 0);
    }
    for (int source = 0; source < 4; ++source)
        for (int stereo = 0; stereo < 2; ++stereo) {
            k.accumulate[source][stereo] = accumulate(static_cast<zolMixSource>(source), stereo != 0);
            k.accumulateFine[source][stereo] = accumulateFine(static_cast<zolMixSource>(source), stereo != 0);
            k.accumulateSinc[source][stereo] = accumulateSinc(static_cast<zolMixSource>(source), stereo != 0);
        }
    for (int output16 = 0; output16 < 2; ++output16)
        for (int stereo = 0; stereo < 2; ++stereo) k.store[output16][stereo] = store(output16 != 0, stereo != 0);
    return k;
}

const zolMixKernels generic = makeKernels(zolGenericAccumulate, zolGenericAccumulateFine, zolGenericAccumulateSinc, zolGenericStore);

#if ZOL_MIX_X86
bool cpuRunsAvx2() {
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) return false;
    __cpuid(info, 1);
    const bool osSavesYmm = (info[2] & (1 << 27)) && (info[2] & (1 << 28)) && ((_xgetbv(0) & 6) == 6);
    __cpuidex(info, 7, 0);
    return osSavesYmm && (info[1] & (1 << 5));
#else
    // The builtin also checks that the system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#endif
}

const zolMixKernels sse2 = makeKernels(zolGenericAccumulate, zolGenericAccumulateFine, zolSse2AccumulateSinc, zolSse2Store);
const zolMixKernels avx2 = makeKernels(zolAvx2Accumulate, zolAvx2AccumulateFine, zolAvx2AccumulateSinc, zolAvx2Store, zolAvx2Track,
                                       zolAvx2TrackPair, zolAvx2Spread, zolAvx2FilterAdd);
// By level; a set the CPU does not run is left out.
const zolMixKernels* const sets[zolMixLevels] = {&generic, &sse2, cpuRunsAvx2() ? &avx2 : nullptr};
#elif ZOL_MIX_NEON
const zolMixKernels neon = makeKernels(zolNeonAccumulate, zolNeonAccumulateFine, zolNeonAccumulateSinc, zolNeonStore, zolNeonTrack,
                                       zolNeonTrackPair, zolGenericSpread, zolNeonFilterAdd);
const zolMixKernels* const sets[zolMixLevels] = {&generic, &neon};
#else
const zolMixKernels* const sets[zolMixLevels] = {&generic};
#endif

int levelInForce(int level) {
    int chosen = level < 0 ? 0 : (level >= zolMixLevels ? zolMixLevels - 1 : level);
    while (!sets[chosen]) --chosen;
    return chosen;
}

// Read once per block by the mixer; chosen at load, so the mixer never waits for it.
std::atomic<const zolMixKernels*> inUse(sets[levelInForce(zolMixLevels - 1)]);
} // namespace

const zolMixKernels& zolMixKernelsInUse() { return *inUse.load(std::memory_order_relaxed); }

int zolSelectMixKernels(int level) {
    const int chosen = levelInForce(level);
    inUse.store(sets[chosen], std::memory_order_relaxed);
    return chosen;
}

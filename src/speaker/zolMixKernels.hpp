// The mixer's inner loops: one accumulate loop per source format and output channel count,
// one store pass per output format, in sets chosen by what the CPU runs.
#ifndef ZOL_MIX_KERNELS_HPP
#define ZOL_MIX_KERNELS_HPP

#include <stdint.h>

#include "speaker/zolSincTables.hpp"
#include "zolFilterState.hpp"

#if defined(__x86_64__) || defined(_M_X64)
#define ZOL_MIX_X86 1
#if defined(__GNUC__) || defined(__clang__)
#define ZOL_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ZOL_TARGET_AVX2
#endif
#else
#define ZOL_MIX_X86 0
#endif

// NEON is part of every AArch64 CPU, so its loops need no run-time check; they assume
// little-endian lanes.
#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(__ARM_BIG_ENDIAN)
#define ZOL_MIX_NEON 1
#else
#define ZOL_MIX_NEON 0
#endif

// Every source frame is read as two 16-bit values (the second 0 for mono data); a frame adds
// left0 x S1 + left1 x S2 to the left sum and right0 x S1 + right1 x S2 to the right sum.
// This covers the centre fast path, the pan law and the stereo fold alike. Each weight is at
// most 128, so a pair of products always fits 32 bits.
struct zolMixGains {
    int32_t left0, left1, right0, right1;
};

// Frames of one channel that read the data without reaching its end: frame i reads source
// frame (cursor + i x step) >> 8, and none of them goes past lastFrame. The 32-bit cursor
// does not wrap within a run.
struct zolMixRun {
    const unsigned char* data;
    uint32_t cursor;
    uint32_t step;
    uint32_t lastFrame;
    unsigned int count;
};

// The same for the quality mode, at 32.32 positions: frame i is read at position + i x step,
// and every frame before lastFrame is followed by the next one, lastFrame by frameAfterLast.
// A frame at fraction x adds S = A + (((B - A) x w) >> 14) for the frame A read and the one B
// that follows it, with w = (x >> 18) & weightMask: 0x3FFF interpolates, 0 takes A alone.
// No position of a run reaches past lastFrame.
struct zolMixFineRun {
    const unsigned char* data;
    uint64_t position;
    uint64_t step;
    uint32_t lastFrame;
    uint32_t frameAfterLast;
    int32_t weightMask;
    unsigned int count;
};

// The band-limited mode's run, at 32.32 positions as zolMixFineRun's: frame i adds the sample
// that the table's kernel makes of the taps source frames about position + i x step. Frames
// before the data's first are silent; those after lastFrame are, for a loop, the loop's
// loopFrames frames from loopFirst on, over and over, and otherwise lastFrame held. No frame
// past lastFrame is read; a loop's positions may lie past it (a replay's track repeating its
// loop reads from whole loops on, so that the taps behind it wrap too).
struct zolMixSincRun {
    const unsigned char* data;
    uint64_t position;
    uint64_t step;
    uint32_t lastFrame;
    uint32_t loopFirst;
    uint32_t loopFrames; // 0 for a sound that ends
    const zolSincTable* table;
    unsigned int count;
};

// A module track's signed 8-bit sample weighs x 128, half an 8-bit sound's weight, so that
// four tracks at full volume, two to a side as on the Amiga, fill the output.
constexpr int32_t zolTrackSampleScale = 128;

// One run of a module track's voice: signed 8-bit mono data; frame i reads
// data[(fraction + i x step) >> 16] and adds it x zolTrackSampleScale x the side's gain. fraction and step are the
// voice's 32.32 position and step cut to 16.16 here, so that every set reads the same frames;
// no frame of the run reads at or past available bytes. Runs are at most 256 frames.
struct zolMixTrackRun {
    const signed char* data;
    uint32_t fraction;
    uint32_t step;
    uint32_t available;
    unsigned int count;
};

// Source formats in the order the tables use.
enum zolMixSource { zolSource8Mono, zolSource8Stereo, zolSource16Mono, zolSource16Stereo };

inline zolMixSource zolMixSourceOf(bool is8Bit, bool isStereo) {
    return static_cast<zolMixSource>((is8Bit ? 0 : 2) + (isStereo ? 1 : 0));
}

// Adds a run into planar sums (right is not touched for mono output).
typedef void (*zolAccumulateFn)(const zolMixRun& run, const zolMixGains& gains, int32_t* left, int32_t* right);
typedef void (*zolAccumulateFineFn)(const zolMixFineRun& run, const zolMixGains& gains, int32_t* left,
                                    int32_t* right);
typedef void (*zolAccumulateSincFn)(const zolMixSincRun& run, const zolMixGains& gains, int32_t* left,
                                    int32_t* right);
typedef void (*zolTrackFn)(const zolMixTrackRun& run, int32_t gainLeft, int32_t gainRight, int32_t* left,
                           int32_t* right);
// Two tracks' runs of one length added in one pass, the same sums as one run after the other;
// gains by track, then side.
struct zolTrackPairGains {
    int32_t left[2];
    int32_t right[2];
};
typedef void (*zolTrackPairFn)(const zolMixTrackRun& first, const zolMixTrackRun& second,
                               const zolTrackPairGains& gains, int32_t* left, int32_t* right);
// A positioned voice's own mono sums into one side of the output: frame i adds
// (own[i] x gain) >> shift at the Q14 gain (level + i x step) >> 16 (shift 14, or 15 for stereo
// data), exactly, the product taken to 64 bits or split as the sets do it (zolMixSpace.cpp).
typedef void (*zolSpreadFn)(const int32_t* own, unsigned int count, int32_t level, int32_t step, int shift,
                            int32_t* side);

// A filtered voice's frames: each source channel's samples (first, and second for stereo data)
// through its section's block in place (zolBiquadBlockRun with history[0] and history[1]), then
// limited by zolFilterLimit and added into the sums at the gains as (y1 x weight1 + y2 x weight2) >> 7.
typedef void (*zolFilterAddFn)(const zolBiquadBlock& block, zolBiquadHistory* history,
                               int32_t* first, int32_t* second, unsigned int count,
                               const zolMixGains& gains, int32_t* left, int32_t* right);
// Shifts, clamps and stores frames of sums as output samples, little-endian at any alignment,
// and clears the sums it read for the next sub-block (right is not touched for mono output).
typedef void (*zolStoreFn)(int32_t* left, int32_t* right, unsigned int frames, unsigned char* out);

struct zolMixKernels {
    zolAccumulateFn accumulate[4][2]; // [zolMixSource][stereo output]
    zolAccumulateFineFn accumulateFine[4][2];
    zolAccumulateSincFn accumulateSinc[4][2];
    zolStoreFn store[2][2];           // [16-bit output][stereo output]
    zolTrackFn track[2];              // [stereo output]
    zolTrackPairFn trackPair[2];      // [stereo output]
    zolSpreadFn spread;
    zolFilterAddFn filterAdd[2][2];   // [stereo source][stereo output]
};

// The kernels of each set, by table position.
zolAccumulateFn zolGenericAccumulate(zolMixSource source, bool stereoOut);
zolAccumulateFineFn zolGenericAccumulateFine(zolMixSource source, bool stereoOut);
zolAccumulateSincFn zolGenericAccumulateSinc(zolMixSource source, bool stereoOut);
zolStoreFn zolGenericStore(bool output16Bit, bool outputStereo);
zolTrackFn zolGenericTrack(bool stereoOut);
zolTrackPairFn zolGenericTrackPair(bool stereoOut);
void zolGenericSpread(const int32_t* own, unsigned int count, int32_t level, int32_t step, int shift, int32_t* side);
zolFilterAddFn zolGenericFilterAdd(bool stereoSource, bool stereoOut);
#if ZOL_MIX_X86
zolStoreFn zolSse2Store(bool output16Bit, bool outputStereo);
zolAccumulateSincFn zolSse2AccumulateSinc(zolMixSource source, bool stereoOut);
// Only called once the CPU is known to run AVX2.
zolAccumulateFn zolAvx2Accumulate(zolMixSource source, bool stereoOut);
zolAccumulateFineFn zolAvx2AccumulateFine(zolMixSource source, bool stereoOut);
zolAccumulateSincFn zolAvx2AccumulateSinc(zolMixSource source, bool stereoOut);
zolStoreFn zolAvx2Store(bool output16Bit, bool outputStereo);
zolTrackFn zolAvx2Track(bool stereoOut);
zolTrackPairFn zolAvx2TrackPair(bool stereoOut);
void zolAvx2Spread(const int32_t* own, unsigned int count, int32_t level, int32_t step, int shift, int32_t* side);
zolFilterAddFn zolAvx2FilterAdd(bool stereoSource, bool stereoOut);
#endif
#if ZOL_MIX_NEON
zolAccumulateFn zolNeonAccumulate(zolMixSource source, bool stereoOut);
zolAccumulateFineFn zolNeonAccumulateFine(zolMixSource source, bool stereoOut);
zolAccumulateSincFn zolNeonAccumulateSinc(zolMixSource source, bool stereoOut);
zolStoreFn zolNeonStore(bool output16Bit, bool outputStereo);
zolTrackFn zolNeonTrack(bool stereoOut);
zolTrackPairFn zolNeonTrackPair(bool stereoOut);
zolFilterAddFn zolNeonFilterAdd(bool stereoSource, bool stereoOut);
#endif

// The store pass for sums that outgrew 32 bits (hundreds of loud channels at once).
void zolStoreWide(const int64_t* left, const int64_t* right, unsigned int frames, bool output16Bit, bool outputStereo,
                  unsigned char* out);

// The kernel sets of the architecture being built, from the plainest up; the best the CPU runs
// is chosen when the library loads. Each architecture has its own list, so a level names the
// same set on every CPU of it and no set of another architecture can be asked for. The names
// are the levels' for reports and test names.
#if ZOL_MIX_X86
enum zolMixLevel { zolMixGeneric, zolMixSse2, zolMixAvx2, zolMixLevels };
constexpr const char* zolMixLevelNames[zolMixLevels] = {"Generic", "Sse2", "Avx2"};
#elif ZOL_MIX_NEON
enum zolMixLevel { zolMixGeneric, zolMixNeon, zolMixLevels };
constexpr const char* zolMixLevelNames[zolMixLevels] = {"Generic", "Neon"};
#else
enum zolMixLevel { zolMixGeneric, zolMixLevels };
constexpr const char* zolMixLevelNames[zolMixLevels] = {"Generic"};
#endif

// The set the mixer uses now.
const zolMixKernels& zolMixKernelsInUse();
// Chooses the mixer's kernel set for every speaker: the given level or, where the CPU does not
// run it, the best set below it that it runs; returns the level in force. Asking for the highest
// level chooses the best set, as the library does when it loads. The tests' hook: they link the
// static library, where this is visible.
int zolSelectMixKernels(int level);

#endif

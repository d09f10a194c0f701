// Second-order filter sections in fixed point: their design from a zolFilter, a voice's section
// in blocks of four frames, the glide of a voice's coefficients and their lock-free hand-over from host threads to the
// mixer. Any signal of the mixer may use them (a voice's source channels, a bus's sums).
#ifndef ZOL_BIQUAD_HPP
#define ZOL_BIQUAD_HPP

#include <stdint.h>

#include "zolFilter.h"
#include "zolFilterState.hpp"

constexpr int zolBiquadFractionBits = 28;
// Outputs carry 7 bits below the input's units, so that quiet and low filters keep their detail.
constexpr int32_t zolBiquadOutputScale = 128;
constexpr zolBiquadCoefficients zolBiquadIdentity = {1 << zolBiquadFractionBits, 0, 0, 0, 0};
// A glide moves in 8 equal steps, one every 32 frames.
constexpr unsigned int zolFilterGlideSteps = 8;
constexpr unsigned int zolFilterGlideStepFrames = ZOL_FILTER_GLIDE_FRAMES / zolFilterGlideSteps;

// The coefficients of settings at an output rate: ZOL_OK, or ZOL_ERROR_BAD_VALUE (out stays as it
// was) for an unknown type, a value NaN, infinite or outside the limits of zolFilter.h, or a set
// whose block would not fit (none within those limits: their weights stay below 5.1).
// ZOL_FILTER_NONE gives the identity. Host threads only: it uses the floating-point library.
int zolBiquadDesign(const zolFilter& settings, unsigned int rate, zolBiquadCoefficients& out);

// A voice's section runs in blocks of four frames, each output computed from the inputs and the
// two outputs before its block (zolBiquadBlock), so that the four wait for one multiply between
// blocks rather than each for the one before. A block begins at every change of the section's
// set and four frames after the last one began.
constexpr unsigned int zolBiquadBlockFrames = 4;

// The block of a set: the direct form's y = (128 (b0 x + b1 x1 + b2 x2) - a1 y1 - a2 y2) >> 28
// carried over four frames, each weight a sum of 4.28 products rounded one by one (in integers,
// so that every CPU makes the same block). False where a weight would not fit in 4.28 (it is
// then held at the nearest that does).
bool zolBiquadBlockOf(const zolBiquadCoefficients& c, zolBiquadBlock& out);

// Output k of a block from its inputs (x2, x1, then the block's) and the outputs before it.
inline int32_t zolBiquadBlockOutput(const zolBiquadBlock& b, const int32_t (&x)[6], int32_t y1, int32_t y2,
                                    unsigned int k) {
    constexpr int64_t half = int64_t{1} << (zolBiquadFractionBits - 1);
    int64_t forward = 0;
    for (unsigned int c = 0; c < k + 3; ++c) forward += int64_t{b.column[c][k]} * x[c]; // later inputs weigh 0
    return static_cast<int32_t>((forward * zolBiquadOutputScale + half + int64_t{b.column[6][k]} * y1 +
                                 int64_t{b.column[7][k]} * y2) >>
                                zolBiquadFractionBits);
}

// count inputs of one signal (|x| < 2^20) through the section into out (which may be in), the
// outputs x zolBiquadOutputScale, wherever in a block the history stands.
inline void zolBiquadBlockRun(const zolBiquadBlock& b, zolBiquadHistory& h, const int32_t* in, int32_t* out,
                              unsigned int count) {
    for (unsigned int i = 0; i < count;) {
        const unsigned int from = h.phase;
        const unsigned int n = zolBiquadBlockFrames - from < count - i ? zolBiquadBlockFrames - from : count - i;
        int32_t x[6] = {h.x2, h.x1, h.inputs[0], h.inputs[1], h.inputs[2], 0};
        int32_t y[4] = {h.outputs[0], h.outputs[1], h.outputs[2], 0};
        for (unsigned int j = 0; j < n; ++j) x[2 + from + j] = in[i + j];
        for (unsigned int k = from; k < from + n; ++k) out[i + k - from] = y[k] = zolBiquadBlockOutput(b, x, h.y1, h.y2, k);
        i += n;
        if (from + n == zolBiquadBlockFrames) {
            h = zolBiquadHistory{x[5], x[4], y[3], y[2], {}, {}, 0};
        } else {
            for (unsigned int k = from; k < from + n; ++k) h.inputs[k] = x[2 + k], h.outputs[k] = y[k];
            h.phase = from + n;
        }
    }
}

// Before frames of another set: a new block begins after the last frame filtered.
inline void zolBiquadRestart(zolBiquadHistory& h) {
    const unsigned int p = h.phase;
    if (p == 0) return;
    h = zolBiquadHistory{h.inputs[p - 1], p >= 2 ? h.inputs[p - 2] : h.x1, h.outputs[p - 1],
                         p >= 2 ? h.outputs[p - 2] : h.y1, {}, {}, 0};
}

// A voice's filtered sample as it goes into the sums: at most twice full scale (x 128), so that
// a resonance cannot reach past what the mixer's headroom allows for the voice.
constexpr int32_t zolFilterOutputLimit = (1 << 23) - 1;
inline int32_t zolFilterLimit(int32_t y) {
    return y < -zolFilterOutputLimit ? -zolFilterOutputLimit : (y > zolFilterOutputLimit ? zolFilterOutputLimit : y);
}

// The set a voice filters its next frame with, and how many frames keep it.
zolBiquadCoefficients zolFilterCoefficients(const zolFilterVoice& voice);
inline unsigned int zolFilterSteadyFrames(const zolFilterVoice& voice) {
    if (voice.glided >= ZOL_FILTER_GLIDE_FRAMES) return ~0u;
    return zolFilterGlideStepFrames - voice.glided % zolFilterGlideStepFrames;
}
// The voice's block for the set it filters its next frames with: a new one, and a new block in
// each history, where the set changed.
void zolFilterUse(zolFilterVoice& voice, const zolBiquadCoefficients& set);
inline void zolFilterAdvance(zolFilterVoice& voice, unsigned int frames) {
    if (voice.glided >= ZOL_FILTER_GLIDE_FRAMES) return;
    const unsigned int left = ZOL_FILTER_GLIDE_FRAMES - voice.glided;
    voice.glided += frames < left ? frames : left;
}

// Host threads: publish coefficients (on) or the filter's end (off). Host threads wait for each
// other, never for the mixer.
void zolFilterPublish(zolFilterPublished& published, const zolBiquadCoefficients& coefficients, bool on);
// The mixer, before each sub-block of a voice: starts afresh for a new playback and takes the
// newest publication whole. Before the playback's first
// sub-block a setting applies at once; after it, it glides over ZOL_FILTER_GLIDE_FRAMES from the
// set in use, and an end glides to the identity, after which the voice is unfiltered again.
void zolFilterTake(zolFilterPublished& published, zolFilterVoice& voice, unsigned int playback);
// Under the lock, for a voice that takes over another's playback and state (a hidden twin): the
// set that voice's mixer holds, with nothing fresh (one that no mixer took yet stays behind).
void zolFilterCopy(zolFilterPublished& to, const zolFilterPublished& from);

#endif

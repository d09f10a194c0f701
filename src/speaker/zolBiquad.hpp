// Second-order filter sections in fixed point: their design from a zolFilter, one sample's step,
// the glide of a voice's coefficients and their lock-free hand-over from host threads to the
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
// was) for an unknown type or a value NaN, infinite or outside the limits of zolFilter.h.
// ZOL_FILTER_NONE gives the identity. Host threads only: it uses the floating-point library.
int zolBiquadDesign(const zolFilter& settings, unsigned int rate, zolBiquadCoefficients& out);

// count inputs of each of Signals signals (in[s][i], |x| < 2^20) through one section, each
// signal with its own history, into out[s][i], the output x zolBiquadOutputScale: direct form I
// in 64 bits, rounded once, y = (128 (b0 x + b1 x1 + b2 x2) - a1 y1 - a2 y2 + 2^27) >> 28, so that
// the identity gives exactly x x 128. All but the a1 y1 term is added before the last output is
// known, so that each output waits for one multiply.
template <int Signals>
inline void zolBiquadRun(const zolBiquadCoefficients& c, zolBiquadHistory* h, const int32_t* const* in,
                         int32_t* const* out, unsigned int count) {
    const int64_t b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    constexpr int64_t half = int64_t{1} << (zolBiquadFractionBits - 1);
    int64_t x1[Signals], x2[Signals], y1[Signals], y2[Signals];
    for (int s = 0; s < Signals; ++s) x1[s] = h[s].x1, x2[s] = h[s].x2, y1[s] = h[s].y1, y2[s] = h[s].y2;
    for (unsigned int i = 0; i < count; ++i) {
        for (int s = 0; s < Signals; ++s) {
            const int64_t x = in[s][i];
            const int64_t ahead = (b0 * x + b1 * x1[s] + b2 * x2[s]) * zolBiquadOutputScale + half - a2 * y2[s];
            const int64_t y = (ahead - a1 * y1[s]) >> zolBiquadFractionBits;
            out[s][i] = static_cast<int32_t>(y);
            x2[s] = x1[s], x1[s] = x, y2[s] = y1[s], y1[s] = y;
        }
    }
    for (int s = 0; s < Signals; ++s)
        h[s] = {static_cast<int32_t>(x1[s]), static_cast<int32_t>(x2[s]), static_cast<int32_t>(y1[s]),
                static_cast<int32_t>(y2[s])};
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

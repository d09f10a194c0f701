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

// The coefficients of settings at an output rate: ZOL_OK, or ZOL_ERROR_INVALID (out stays as it
// was) for an unknown type or a value NaN, infinite or outside the limits of zolFilter.h.
// ZOL_FILTER_NONE gives the identity. Host threads only: it uses the floating-point library.
int zolBiquadDesign(const zolFilter& settings, unsigned int rate, zolBiquadCoefficients& out);

// One input x (|x| < 2^20) through the section: returns the output x zolBiquadOutputScale.
// Direct form I in 64 bits, rounded once; with the identity the output is exactly x x 128.
inline int32_t zolBiquadStep(const zolBiquadCoefficients& c, zolBiquadHistory& h, int32_t x) {
    const int64_t forward = static_cast<int64_t>(c.b0) * x + static_cast<int64_t>(c.b1) * h.x1 +
                            static_cast<int64_t>(c.b2) * h.x2;
    const int64_t sum = forward * zolBiquadOutputScale - static_cast<int64_t>(c.a1) * h.y1 -
                        static_cast<int64_t>(c.a2) * h.y2;
    const int32_t y = static_cast<int32_t>((sum + (int64_t{1} << (zolBiquadFractionBits - 1))) >> zolBiquadFractionBits);
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    return y;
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
    const unsigned int left = ZOL_FILTER_GLIDE_FRAMES - (voice.glided < ZOL_FILTER_GLIDE_FRAMES ? voice.glided : ZOL_FILTER_GLIDE_FRAMES);
    voice.glided += frames < left ? frames : left;
}

// Host threads: publish coefficients (on) or the filter's end (off). Writers wait for each other,
// never for the mixer.
void zolFilterPublish(zolFilterPublished& published, const zolBiquadCoefficients& coefficients, bool on);
// The mixer, before each sub-block of a voice: starts afresh for a new playback and takes a
// newer publication whole (one being written is taken next time). Before the playback's first
// sub-block a setting applies at once; after it, it glides over ZOL_FILTER_GLIDE_FRAMES from the
// set in use, and an end glides to the identity, after which the voice is unfiltered again.
void zolFilterTake(const zolFilterPublished& published, zolFilterVoice& voice, unsigned int playback);
// The same copy of another voice's state (a hidden twin takes over a playback).
void zolFilterCopy(zolFilterPublished& to, const zolFilterPublished& from);

#endif

#include "speaker/zolBiquad.hpp"

#include <math.h>

#include <thread>

#include "zolConstants.h"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr double pi = 3.14159265358979323846;
// OpenAL EFX's low-pass shelves its high frequencies from here.
constexpr double efxReferenceHz = 5000.0;
constexpr double efxLeastGainHF = 0.001;

bool within(float v, double low, double high) { return isfinite(v) && v >= low && v <= high; }

// Normalised by a0, the forward ones scaled by gain, in 4.28; false where a value would not fit.
bool quantise(const double (&b)[3], const double (&a)[3], double gain, zolBiquadCoefficients& out) {
    const double values[5] = {gain * b[0] / a[0], gain * b[1] / a[0], gain * b[2] / a[0], a[1] / a[0], a[2] / a[0]};
    int32_t fixed[5];
    for (int i = 0; i < 5; ++i) {
        const double scaled = values[i] * (1 << zolBiquadFractionBits);
        if (!(fabs(scaled) < 2147483647.0)) return false;
        fixed[i] = static_cast<int32_t>(llround(scaled));
    }
    out = {fixed[0], fixed[1], fixed[2], fixed[3], fixed[4]};
    return true;
}

zolBiquadCoefficients lerp(const zolBiquadCoefficients& from, const zolBiquadCoefficients& to, unsigned int step) {
    const auto at = [step](int32_t a, int32_t b) {
        return static_cast<int32_t>(a + (static_cast<int64_t>(b) - a) * step / zolFilterGlideSteps);
    };
    return {at(from.b0, to.b0), at(from.b1, to.b1), at(from.b2, to.b2), at(from.a1, to.a1), at(from.a2, to.a2)};
}

bool same(const zolBiquadCoefficients& a, const zolBiquadCoefficients& b) {
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

// A 4.28 product, rounded; both factors within 32 bits.
int64_t product(int64_t u, int64_t v) {
    return (u * v + (int64_t{1} << (zolBiquadFractionBits - 1))) >> zolBiquadFractionBits;
}

// Held within 32 bits (the most negative value left out, so that every weight may be negated).
int32_t held(int64_t v, bool& fits) {
    if (v > INT32_MAX || v < -INT32_MAX) {
        fits = false;
        return v > 0 ? INT32_MAX : -INT32_MAX;
    }
    return static_cast<int32_t>(v);
}
} // namespace

bool zolBiquadBlockOf(const zolBiquadCoefficients& c, zolBiquadBlock& out) {
    bool fits = true;
    const int64_t A = -int64_t{c.a1}, B = -int64_t{c.a2};
    const int64_t b[3] = {c.b0, c.b1, c.b2};
    // g: the feedback's response to one unit, g[n] = A g[n-1] + B g[n-2].
    int64_t g[zolBiquadBlockFrames + 1] = {int64_t{1} << zolBiquadFractionBits};
    for (unsigned int n = 1; n <= zolBiquadBlockFrames; ++n)
        g[n] = held(product(A, g[n - 1]) + (n >= 2 ? product(B, g[n - 2]) : 0), fits);
    for (unsigned int k = 0; k < zolBiquadBlockFrames; ++k) {
        // Input c is frame c - 2 of the block; it reaches output k through b[m] at frame c - 2 + m.
        for (int column = 0; column < 6; ++column) {
            int64_t weight = 0;
            for (int m = 0; m < 3; ++m) {
                const int frame = column - 2 + m;
                if (frame >= 0 && frame <= static_cast<int>(k)) weight += product(g[k - frame], b[m]);
            }
            out.column[column][k] = held(weight, fits);
        }
        out.column[6][k] = static_cast<int32_t>(g[k + 1]);
        out.column[7][k] = held(product(B, g[k]), fits);
    }
    return fits;
}

void zolFilterUse(zolFilterVoice& voice, const zolBiquadCoefficients& set) {
    if (same(set, voice.blockSet)) return;
    zolBiquadRestart(voice.history[0]);
    zolBiquadRestart(voice.history[1]);
    voice.blockSet = set;
    zolBiquadBlockOf(set, voice.block);
}

int zolBiquadDesign(const zolFilter& s, unsigned int rate, zolBiquadCoefficients& out) {
    if (s.type == ZOL_FILTER_NONE) {
        out = zolBiquadIdentity;
        return ZOL_OK;
    }
    if (rate == 0 || !within(s.gain, 0.0, 1.0)) return ZOL_ERROR_BAD_VALUE;
    double b[3], a[3];
    if (s.type == ZOL_FILTER_EFX_LOWPASS) {
        if (!within(s.gainHF, 0.0, 1.0)) return ZOL_ERROR_BAD_VALUE;
        // The cookbook's high shelf, slope 1: A^2 above the corner, 1 below.
        const double corner = efxReferenceHz < 0.45 * rate ? efxReferenceHz : 0.45 * rate;
        const double w = 2 * pi * corner / rate;
        const double A = sqrt(s.gainHF > efxLeastGainHF ? s.gainHF : efxLeastGainHF);
        const double c = cos(w), root = 2 * sqrt(A) * (sin(w) / 2 * sqrt(2.0));
        b[0] = A * ((A + 1) + (A - 1) * c + root);
        b[1] = -2 * A * ((A - 1) + (A + 1) * c);
        b[2] = A * ((A + 1) + (A - 1) * c - root);
        a[0] = (A + 1) - (A - 1) * c + root;
        a[1] = 2 * ((A - 1) - (A + 1) * c);
        a[2] = (A + 1) - (A - 1) * c - root;
    } else {
        if (!within(s.frequency, ZOL_FILTER_MIN_FREQUENCY, 0.49 * rate) ||
            !within(s.q, ZOL_FILTER_MIN_Q, ZOL_FILTER_MAX_Q))
            return ZOL_ERROR_BAD_VALUE;
        const double w = 2 * pi * s.frequency / rate;
        const double c = cos(w), alpha = sin(w) / (2 * s.q);
        a[0] = 1 + alpha;
        a[1] = -2 * c;
        a[2] = 1 - alpha;
        switch (s.type) {
        case ZOL_FILTER_LOWPASS:
            b[0] = b[2] = (1 - c) / 2;
            b[1] = 1 - c;
            break;
        case ZOL_FILTER_HIGHPASS:
            b[0] = b[2] = (1 + c) / 2;
            b[1] = -(1 + c);
            break;
        case ZOL_FILTER_BANDPASS: // 0 dB at the centre
            b[0] = alpha;
            b[1] = 0;
            b[2] = -alpha;
            break;
        default:
            return ZOL_ERROR_BAD_VALUE;
        }
    }
    zolBiquadCoefficients fixed;
    zolBiquadBlock block;
    if (!quantise(b, a, s.gain, fixed) || !zolBiquadBlockOf(fixed, block)) return ZOL_ERROR_BAD_VALUE;
    out = fixed;
    return ZOL_OK;
}

zolBiquadCoefficients zolFilterCoefficients(const zolFilterVoice& voice) {
    if (voice.glided >= ZOL_FILTER_GLIDE_FRAMES) return voice.to;
    return lerp(voice.from, voice.to, voice.glided / zolFilterGlideStepFrames + 1);
}

void zolFilterPublish(zolFilterPublished& published, const zolBiquadCoefficients& c, bool on) {
    while (published.writing.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    published.sets[published.back] = zolFilterSet{c, on};
    published.back = published.middle.exchange(published.back | zolFilterFresh, std::memory_order_acq_rel) & 3;
    published.writing.store(false, std::memory_order_release);
}

void zolFilterTake(zolFilterPublished& published, zolFilterVoice& voice, unsigned int playback) {
    if (voice.playback != playback || !voice.started) {
        voice = zolFilterVoice{};
        voice.playback = playback;
        voice.glided = ZOL_FILTER_GLIDE_FRAMES;
        voice.from = voice.to = zolBiquadIdentity;
    }
    if (voice.ending && voice.glided >= ZOL_FILTER_GLIDE_FRAMES) voice.active = voice.ending = false;
    bool newer = false;
    if (published.middle.load(relaxed) & zolFilterFresh) {
        published.front = published.middle.exchange(published.front, std::memory_order_acq_rel) & 3;
        newer = true;
    }
    // A new playback takes the set in force, fresh or not.
    if (!newer && voice.started) return;
    const zolFilterSet& set = published.sets[published.front];
    const zolBiquadCoefficients target = set.on ? set.coefficients : zolBiquadIdentity;
    if (!voice.started) {
        voice.from = voice.to = target;
        voice.active = set.on;
    } else if (voice.active || set.on) {
        if (!voice.active) voice.history[0] = voice.history[1] = zolBiquadHistory{};
        // The glide starts from the set of the last frame filtered.
        if (voice.active && voice.glided > 0 && voice.glided < ZOL_FILTER_GLIDE_FRAMES) {
            zolFilterVoice last = voice;
            --last.glided;
            voice.from = zolFilterCoefficients(last);
        } else if (voice.active && voice.glided >= ZOL_FILTER_GLIDE_FRAMES) {
            voice.from = voice.to;
        } else if (!voice.active) {
            voice.from = zolBiquadIdentity;
        }
        voice.to = target;
        voice.glided = 0;
        voice.active = true;
        voice.ending = !set.on;
    }
    voice.started = true;
}

void zolFilterCopy(zolFilterPublished& to, const zolFilterPublished& from) {
    to.sets[to.front] = from.sets[from.front];
    to.middle.store(to.middle.load(relaxed) & 3, relaxed);
}

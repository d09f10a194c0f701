// Builds the band-limited resampler's tables: Kaiser-windowed sinc kernels sampled at every
// phase, rounded to Q15 with each phase's taps summing to exactly 1.
#include "speaker/zolSincTables.hpp"

#include <math.h>

#include <vector>

namespace {
constexpr unsigned int zolSincPhases = 1u << zolSincPhaseBits;
constexpr unsigned int zolSincBasePhases = 1u << zolSincBasePhaseBits;

// Chosen by measurement (README, quality modes). Up to one frame a step: the cut-off as a
// fraction of the source's Nyquist and the window's shape, which put the images of tones near the
// source's Nyquist (whose stop band begins a little above it) 68 dB and more below the tones.
constexpr double upCutoff = 0.92;
constexpr double upBeta = 9.0;
// Larger steps, in bands up to 2^(k/4) source frames per output frame, each with about
// downTapsPerStep taps a step: the stop band (72 dB down) begins at the output's Nyquist for the
// band's largest step, so nothing aliases, and the cut-off sits a transition's half below it.
constexpr double downBeta = 7.0;
constexpr unsigned int downTapsPerStep = 48;
constexpr double downHalfTransition = 4.4; // in source Nyquists x taps
constexpr unsigned int stepBands = 8;
constexpr double largestStep = 4.0;

struct Tables {
    zolSincTable byBand[stepBands + 1];
    uint64_t bandLimit[stepBands + 1]; // the largest 32.32 step of each band
    std::vector<int16_t> storage;
    Tables();
};

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The kernel at x source frames from the position, for a cut-off of band (a fraction of the
// source's Nyquist) and a window reaching radius frames either side.
double kernelAt(double x, double band, double radius, double beta) {
    const double pi = 3.14159265358979323846;
    if (fabs(x) >= radius) return 0;
    const double r = x / radius;
    const double window = besselI0(beta * sqrt(1 - r * r)) / besselI0(beta);
    const double u = pi * band * x;
    return band * (u == 0 ? 1.0 : sin(u) / u) * window;
}

// One phase's taps at fraction fraction: rounded, and the rounding's sum put on the largest tap.
void buildPhase(double fraction, unsigned int taps, double band, double beta, int32_t* out) {
    const double radius = taps / 2.0;
    double exact[zolSincMaxTaps];
    double sum = 0;
    for (unsigned int j = 0; j < taps; ++j) {
        exact[j] = kernelAt(static_cast<double>(j) - (taps / 2.0 - 1) - fraction, band, radius, beta);
        sum += exact[j];
    }
    int32_t total = 0;
    unsigned int largest = 0;
    for (unsigned int j = 0; j < taps; ++j) {
        out[j] = static_cast<int32_t>(lround(exact[j] / sum * 32768.0));
        total += out[j];
        if (exact[j] > exact[largest]) largest = j;
    }
    out[largest] += 32768 - total;
}

// A table of interpolated rows: each row's taps, then their differences to the next row's.
void buildInterpolatedTable(unsigned int taps, double band, double beta, int16_t* rows) {
    int32_t current[zolSincMaxTaps], next[zolSincMaxTaps];
    buildPhase(0, taps, band, beta, current);
    for (unsigned int p = 0; p < zolSincPhases; ++p) {
        buildPhase(static_cast<double>(p + 1) / zolSincPhases, taps, band, beta, next);
        int16_t* row = rows + static_cast<size_t>(p) * 2 * taps;
        for (unsigned int j = 0; j < taps; ++j) {
            row[j] = static_cast<int16_t>(current[j]);
            row[taps + j] = static_cast<int16_t>(next[j] - current[j]);
            current[j] = next[j];
        }
    }
}

// A table of rows as they stand, and the zeros after the last.
void buildPlainTable(unsigned int taps, double band, double beta, int16_t* rows) {
    int32_t values[zolSincMaxTaps];
    for (unsigned int p = 0; p < zolSincBasePhases; ++p) {
        buildPhase(static_cast<double>(p) / zolSincBasePhases, taps, band, beta, values);
        for (unsigned int j = 0; j < taps; ++j) rows[static_cast<size_t>(p) * taps + j] = static_cast<int16_t>(values[j]);
    }
    for (unsigned int j = 0; j < taps; ++j) rows[static_cast<size_t>(zolSincBasePhases) * taps + j] = 0;
}

unsigned int tapsFor(double step) {
    if (step <= 1) return zolSincBaseTaps;
    const unsigned int taps = static_cast<unsigned int>(ceil(downTapsPerStep * step / 16)) * 16;
    return taps < zolSincMaxTaps ? taps : zolSincMaxTaps;
}

Tables::Tables() {
    double steps[stepBands + 1];
    size_t values = static_cast<size_t>(zolSincBasePhases + 1) * zolSincBaseTaps;
    for (unsigned int k = 0; k <= stepBands; ++k) {
        steps[k] = pow(largestStep, static_cast<double>(k) / stepBands);
        byBand[k].taps = tapsFor(steps[k]);
        byBand[k].interpolated = k > 0;
        byBand[k].phaseBits = k > 0 ? zolSincPhaseBits : zolSincBasePhaseBits;
        if (k > 0) values += static_cast<size_t>(zolSincPhases) * 2 * byBand[k].taps;
        bandLimit[k] = static_cast<uint64_t>(steps[k] * 4294967296.0);
    }
    // Rows start on a cache line (each table's rows are whole lines long), so that a frame's
    // coefficients are read from as few lines as they fill.
    constexpr uintptr_t line = 64;
    storage.resize(values + line / sizeof(int16_t));
    int16_t* rows = storage.data() + (line - reinterpret_cast<uintptr_t>(storage.data()) % line) % line / sizeof(int16_t);
    for (unsigned int k = 0; k <= stepBands; ++k) {
        byBand[k].rows = rows;
        if (k == 0) {
            buildPlainTable(zolSincBaseTaps, upCutoff, upBeta, rows);
            rows += static_cast<size_t>(zolSincBasePhases + 1) * zolSincBaseTaps;
        } else {
            buildInterpolatedTable(byBand[k].taps, 1 / steps[k] - downHalfTransition / byBand[k].taps, downBeta, rows);
            rows += static_cast<size_t>(zolSincPhases) * 2 * byBand[k].taps;
        }
    }
}

const Tables& tables() {
    static const Tables built;
    return built;
}
} // namespace

const zolSincTable& zolSincTableFor(uint64_t step) {
    const Tables& t = tables();
    for (unsigned int k = 0; k < stepBands; ++k)
        if (step <= t.bandLimit[k]) return t.byBand[k];
    return t.byBand[stepBands];
}

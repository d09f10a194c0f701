// The band-limited resampler's polyphase tables: windowed-sinc kernels in Q15, one table for
// steps up to one source frame per output frame and one for each band of larger steps, whose
// cut-off falls with the step so that nothing above the output's Nyquist aliases.
#ifndef ZOL_SINC_TABLES_HPP
#define ZOL_SINC_TABLES_HPP

#include <stdint.h>

// Rows by the top zolSincPhaseBits bits of a position's fraction; the next 15 bits weigh the
// row against the one after it.
constexpr unsigned int zolSincPhaseBits = 6;
constexpr unsigned int zolSincPhases = 1u << zolSincPhaseBits;
// The taps of the table for steps up to one frame; tables for larger steps have more.
constexpr unsigned int zolSincBaseTaps = 32;
// The most taps of any table: steps above zolSincLargestStep use its kernel, as they would alias
// only above a cut-off that far below the source's band.
constexpr unsigned int zolSincMaxTaps = 128;

// One kernel: for each phase, taps coefficients and then taps differences to the next phase's
// coefficients. Tap j of a position at frame f weighs source frame f - (taps / 2 - 1) + j.
struct zolSincTable {
    unsigned int taps; // a multiple of 16
    const int16_t* rows; // zolSincPhases rows of 2 x taps values
};

// The table for a 32.32 step. The tables are built on the first call, so call it once before
// the mixer may (the speaker does so when it is set to the mode).
const zolSincTable& zolSincTableFor(uint64_t step);

// The row and the 15-bit weight of a position's 32-bit fraction.
inline unsigned int zolSincPhaseOf(uint32_t fraction) { return fraction >> (32 - zolSincPhaseBits); }
inline int32_t zolSincWeightOf(uint32_t fraction) {
    return static_cast<int32_t>((fraction >> (32 - zolSincPhaseBits - 15)) & 0x7FFF);
}

// A row's coefficient j at weight w: the rounding of a 16-bit multiply-high, so that every
// kernel set computes the same value.
inline int32_t zolSincCoefficient(const int16_t* row, unsigned int taps, unsigned int j, int32_t w) {
    return row[j] + ((row[taps + j] * w + 0x4000) >> 15);
}

// Taps are summed in pairs (2j, 2j + 1), each pair's sum halved (toward minus infinity), so that
// no sum of a row's taps can outgrow 32 bits: a row's coefficients add up to 1 but their
// magnitudes to a little more than 2.
inline int32_t zolSincPair(int32_t c0, int32_t s0, int32_t c1, int32_t s1) { return (c0 * s0 + c1 * s1) >> 1; }

// The sum of the halved pairs back to a sample: rounded to nearest and held in 16 bits, as the
// kernels' packs do.
inline int32_t zolSincSample(int32_t halvedSum) {
    const int32_t v = (halvedSum + 0x2000) >> 14;
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

#endif

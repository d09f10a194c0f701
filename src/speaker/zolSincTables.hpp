// The band-limited resampler's polyphase tables: windowed-sinc kernels in Q15, one table for
// steps up to one source frame per output frame and one for each band of larger steps, whose
// cut-off falls with the step so that nothing above the output's Nyquist aliases.
#ifndef ZOL_SINC_TABLES_HPP
#define ZOL_SINC_TABLES_HPP

#include <stdint.h>

// The table for steps up to one frame has its rows by the top zolSincBasePhaseBits bits of a
// position's fraction, each as it stands: so many rows that the nearest below a fraction is close
// enough, and a frame's coefficients are only read. The tables for larger steps, with more taps,
// have rows by the top zolSincPhaseBits bits, each followed by its differences to the next row,
// which the next 15 bits weigh.
constexpr unsigned int zolSincBasePhaseBits = 12;
constexpr unsigned int zolSincPhaseBits = 6;
// The taps of the table for steps up to one frame; tables for larger steps have more.
constexpr unsigned int zolSincBaseTaps = 32;
// The most taps of any table: steps above zolSincLargestStep use its kernel, as they would alias
// only above a cut-off that far below the source's band.
constexpr unsigned int zolSincMaxTaps = 128;

// One kernel. Tap j of a position at frame f weighs source frame f - (taps / 2 - 1) + j.
struct zolSincTable {
    unsigned int taps; // a multiple of 16
    bool interpolated; // each row followed by its differences to the next
    unsigned int phaseBits;
    // The rows; the last row of a table that is not interpolated is followed by taps zeros, so
    // that zolSincCoefficient reads a 0 difference there as everywhere else (at weight 0).
    const int16_t* rows;
};

// The table for a 32.32 step. The tables are built on the first call, so call it once before
// the mixer may (the speaker does so when it is set to the mode).
const zolSincTable& zolSincTableFor(uint64_t step);

// The row of a position's 32-bit fraction, and the 15-bit weight of its differences (0 for a
// table that is not interpolated).
inline const int16_t* zolSincRowOf(const zolSincTable& table, uint32_t fraction) {
    return table.rows + static_cast<uintptr_t>(fraction >> (32 - table.phaseBits)) * (table.interpolated ? 2 : 1) *
                            table.taps;
}
inline int32_t zolSincWeightOf(const zolSincTable& table, uint32_t fraction) {
    return table.interpolated ? static_cast<int32_t>((fraction >> (32 - table.phaseBits - 15)) & 0x7FFF) : 0;
}

// A row's coefficient j at weight w: the rounding of a 16-bit multiply-high, so that every
// kernel set computes the same value.
inline int32_t zolSincCoefficient(const int16_t* row, unsigned int taps, unsigned int j, int32_t w) {
    return row[j] + ((row[taps + j] * w + 0x4000) >> 15);
}

// A row's taps are summed in two halves, tap j in the first when j mod 16 < 8 (the low half
// of every vector register of taps): the magnitudes of either half's coefficients add up to
// less than 2 at any weight (a test checks every row), so neither half's sum can outgrow 32 bits
// in any order of adding, while a whole row's could. The halves are halved (toward minus
// infinity) and added.
inline bool zolSincInFirstHalf(unsigned int j) { return (j & 15) < 8; }
inline int32_t zolSincHalves(int32_t firstHalf, int32_t secondHalf) { return (firstHalf >> 1) + (secondHalf >> 1); }

// The sum of the halved halves back to a sample: rounded to nearest and held in 16 bits, as the
// kernels' packs do.
inline int32_t zolSincSample(int32_t halvedSum) {
    const int32_t v = (halvedSum + 0x2000) >> 14;
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

#endif

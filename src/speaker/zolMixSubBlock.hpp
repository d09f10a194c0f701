// The mixer's unit of work.
#ifndef ZOL_MIX_SUB_BLOCK_HPP
#define ZOL_MIX_SUB_BLOCK_HPP

// Host threads may change a channel's settings at any moment; the mixer reads them at the start
// of each sub-block of this many frames (a sound voice mixed a span at a time, below: at the
// start of the span).
constexpr unsigned int zolMixSubBlockFrames = 256;

// A block of plain voices with no sound group fade is mixed a span at a time (zolMixer::mixSpan):
// each voice adds all of a span's frames before the next one starts, so that its state is read
// once and its source read as one stream, which the hardware prefetchers follow; the other steps
// still run a sub-block at a time. A whole 30 ms block at 48 kHz; its 32-bit sums (16 KB) stay in
// the first-level cache.
constexpr unsigned int zolMixSpanFrames = 8 * zolMixSubBlockFrames;

// A sound voice's end found in a span, reported where its sub-block would have reported it.
struct zolMixSpanEnd {
    unsigned int voice;
    unsigned int reason;
    unsigned int subBlock;
};

#endif

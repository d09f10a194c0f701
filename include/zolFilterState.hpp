// The library's own per-voice filter state, in a slot beside each sound channel: hosts never
// touch it.
#ifndef ZOL_FILTER_STATE_HPP
#define ZOL_FILTER_STATE_HPP

#include <stdint.h>

#include <atomic>

// y = b0 x0 + b1 x1 + b2 x2 - a1 y1 - a2 y2, every coefficient in 4.28 fixed point.
struct zolBiquadCoefficients {
    int32_t b0, b1, b2, a1, a2;
};

// One signal's two inputs (in its own units) and outputs (x 2^7) before its block: the last two
// of a bus's serial section. A voice's section works in blocks of four frames (zolBiquadBlock),
// and holds the phase-th first inputs and outputs of the block it is in.
struct zolBiquadHistory {
    int32_t x1, x2, y1, y2;
    int32_t inputs[3];
    int32_t outputs[3];
    uint32_t phase;
};

// A section's four outputs of a block from the inputs and outputs before it: output k is
// (128 x (sum of column[c][k] x input c, c < 6) + column[6][k] x y1 + column[7][k] x y2 + 2^27)
// >> 28, inputs x2, x1 then the block's four, every weight in 4.28 fixed point.
struct zolBiquadBlock {
    int32_t column[8][4];
};

// One setting as the mixer takes it: the identity when off.
struct zolFilterSet {
    zolBiquadCoefficients coefficients;
    bool on;
};

// What host threads publish, in three sets that change hands whole: host threads (one at a time)
// fill the back one and swap it with the middle one, marked fresh; the mixer swaps a fresh middle
// one with its front one and reads that. Neither side ever waits for the other.
constexpr unsigned char zolFilterFresh = 4;
struct zolFilterPublished {
    zolFilterSet sets[3] = {};
    std::atomic<unsigned char> middle{1}; // its index, | zolFilterFresh until the mixer takes it
    std::atomic<bool> writing{false};     // a host thread fills the back set
    unsigned char back = 0;               // the host threads', while writing
    unsigned char front = 2;              // the mixer's
};

// The mixer's own, for the voice's current playback: the glide from one set to the next and the
// history of each source channel.
struct zolFilterVoice {
    zolBiquadCoefficients from, to;
    unsigned int glided;   // frames filtered since the glide began, up to the glide's length
    unsigned int playback; // the playback it describes; another one starts afresh
    bool started;          // a change after the playback's first sub-block glides
    bool active;           // the voice renders through the filter
    bool ending;           // gliding to the identity, then inactive
    zolBiquadHistory history[2];
    zolBiquadCoefficients blockSet; // the set that block was made of
    zolBiquadBlock block;
};

// Both, for one sound voice: made with the pools, beside the channels, which point to theirs.
struct zolFilterSlot {
    zolFilterPublished shared;
    zolFilterVoice voice{};
};

#endif

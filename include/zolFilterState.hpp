// The library's own per-voice filter state, kept inside each sound channel: hosts never touch it.
#ifndef ZOL_FILTER_STATE_HPP
#define ZOL_FILTER_STATE_HPP

#include <stdint.h>

#include <atomic>

// y = b0 x0 + b1 x1 + b2 x2 - a1 y1 - a2 y2, every coefficient in 4.28 fixed point.
struct zolBiquadCoefficients {
    int32_t b0, b1, b2, a1, a2;
};

// One signal's last two inputs (in its own units) and outputs (x 2^7).
struct zolBiquadHistory {
    int32_t x1, x2, y1, y2;
};

// What a host thread publishes: the coefficients behind a sequence number, odd while a writer
// stores them, so that the mixer takes a whole set without a lock.
struct zolFilterPublished {
    std::atomic<uint32_t> sequence;
    std::atomic<int32_t> coefficients[5];
    std::atomic<bool> on;
};

// The mixer's own, for the voice's current playback: the glide from one set to the next and the
// history of each source channel.
struct zolFilterVoice {
    zolBiquadCoefficients from, to;
    unsigned int glided;   // frames filtered since the glide began, up to the glide's length
    unsigned int playback; // the playback it describes; another one starts afresh
    uint32_t sequence;     // the publication it took last
    bool started;          // a change after the playback's first sub-block glides
    bool active;           // the voice renders through the filter
    bool ending;           // gliding to the identity, then inactive
    zolBiquadHistory history[2];
};

#endif

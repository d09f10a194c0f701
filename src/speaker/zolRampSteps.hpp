// Where a volume ramp stands and where its level next changes.
#ifndef ZOL_RAMP_STEPS_HPP
#define ZOL_RAMP_STEPS_HPP

#include <stdint.h>

#include "zolVolumeRamp.hpp"

// The frames of a ramp of ms at rate, cut to the 32 bits a ramp counts in; 0 for no ramp.
inline unsigned int zolRampFrames(unsigned int ms, unsigned int rate) {
    const uint64_t frames = static_cast<uint64_t>(ms) * rate / 1000;
    return frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(frames);
}

inline unsigned int zolRampDistance(const zolVolumeRamp& r) { return r.to > r.from ? r.to - r.from : r.from - r.to; }

// The level after done frames.
inline unsigned int zolRampLevel(const zolVolumeRamp& r) {
    const unsigned int moved =
        static_cast<unsigned int>(static_cast<uint64_t>(r.done) * zolRampDistance(r) / r.frames);
    return r.to > r.from ? r.from + moved : r.from - moved;
}

// Frames from done until the level changes or the ramp ends, at least 1 while done < frames.
inline unsigned int zolRampSteady(const zolVolumeRamp& r) {
    const uint64_t distance = zolRampDistance(r);
    if (distance == 0) return r.frames - r.done;
    const uint64_t moved = static_cast<uint64_t>(r.done) * distance / r.frames;
    // The first frame count whose level has moved one unit further.
    const uint64_t next = ((moved + 1) * r.frames + distance - 1) / distance;
    return static_cast<unsigned int>((next < r.frames ? next : r.frames) - r.done);
}

// For a ramp that steps once a piece of output: the level at the piece's first frame (the
// target once the ramp is over, then true), with the piece's frames counted.
inline bool zolRampPiece(zolVolumeRamp& r, unsigned int frames, unsigned int& level) {
    if (r.done == r.frames) {
        level = r.to;
        return true;
    }
    level = zolRampLevel(r);
    r.done = frames >= r.frames - r.done ? r.frames : r.done + frames;
    return false;
}

// Moves a ramp on by frames at once, where nothing is heard of it; true when it has ended.
inline bool zolRampSkip(zolVolumeRamp& r, unsigned int frames) {
    r.done = frames >= r.frames - r.done ? r.frames : r.done + frames;
    return r.done == r.frames;
}

#endif

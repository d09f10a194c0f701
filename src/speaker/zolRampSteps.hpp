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

// Where a ramp stands: the level of its next frame (its target once it is over) and how many
// frames from there keep that level (0 once it is over).
struct zolRampPoint {
    unsigned int level;
    unsigned int steady;

    bool ended() const { return steady == 0; }
};

// The one place a ramp moves on: counts frames more of it as played, no further than its end,
// and says where it then stands (frames 0 only asks). The frames that keep a level are worked
// out again only where the level steps.
inline zolRampPoint zolRampAdvance(zolVolumeRamp& r, unsigned int frames) {
    r.done = frames >= r.frames - r.done ? r.frames : r.done + frames;
    if (r.done == r.frames) return {r.to, 0};
    if (r.done >= r.nextStep) r.nextStep = r.done + zolRampSteady(r);
    return {zolRampLevel(r), r.nextStep - r.done};
}

#endif

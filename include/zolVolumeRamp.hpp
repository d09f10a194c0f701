// A timed change of a volume level, run by the mixer: a channel's fade or a group's.
#ifndef ZOL_VOLUME_RAMP_HPP
#define ZOL_VOLUME_RAMP_HPP

// Written only under the driver's lock. After n of its frames the level is
// from + (to - from) x n / frames, rounded toward from, so it moves in whole units.
struct zolVolumeRamp {
    unsigned int from;      // level when it started, 0..64
    unsigned int to;        // level it ends at, 0..64
    unsigned int frames;    // its length in output frames, at least 1
    unsigned int done;      // frames mixed so far
    unsigned int endReason; // 0 keeps playing at the target; else the channel stops with this event reason
    unsigned int nextStep;  // the mixer's own: the value of done at which the level next changes (0 at start)
};

#endif

// What the replay's sequencer (zolModReplay) asks of a tracker format: the format's effects
// play the rows and ticks the sequencer gives them, on one voice per track, and write what
// they ask of the song's course into zolReplayFlow; the sequencer reads the flow after them and
// moves on through the song. Each format's effects (zolProTrackerEffects,
// zolScreamTrackerEffects, zolFastTrackerEffects) stand behind this interface, so every format
// plays on the one sequencer.
#ifndef ZOL_CHANNEL_REPLAY_EFFECTS_HPP
#define ZOL_CHANNEL_REPLAY_EFFECTS_HPP

#include <stdint.h>

// The song's flow as the effects set it: speed, tempo and the stop hold from tick to tick;
// the course is what one tick's effects ask (all on first ticks), which the sequencer
// clears before the tick's effects run and follows after them.
struct zolReplayFlow {
    unsigned int speed = 0; // ticks a row
    unsigned int tempo = 0; // the tempo last set; the timer takes it from the next tick on
    bool stop = false;      // the song ends after this tick
    struct Course {
        bool positionJump = false; // go on at breakRow of the next order
        bool orderJump = false;    // that next order is jumpOrder, not the one after this
        unsigned int jumpOrder = 0;
        bool patternLoop = false;  // go on at breakRow of this pattern
        unsigned int breakRow = 0; // of the jump or the loop, whichever asked last
        unsigned int rowDelay = 0; // times the row plays in all; not taken while a delay runs
    } course;
};

// A track's pattern loop as ProTracker's E6x, Scream Tracker's SBx and FastTracker's E6x run it:
// x 0 marks row as the loop's start; otherwise the first time sets the count, each later time
// counts down, and while any are left the course goes back to the start.
inline void zolPatternLoop(unsigned int x, unsigned int row, unsigned int& loopRow, unsigned int& loopCount,
                           zolReplayFlow::Course& course) {
    if (x == 0) {
        loopRow = row;
        return;
    }
    if (loopCount == 0) {
        loopCount = x;
    } else if (--loopCount == 0) {
        return;
    }
    course.breakRow = loopRow;
    course.patternLoop = true;
}

// Where a tick falls: the tick within the row, 0 on the row's first tick and again on the first
// tick of each repeat a row delay makes, and the pattern position the song is at then (where
// E60 sets a loop's start): the row read, also through its repeats unless a break or jump on it
// has moved on already; on the row's later ticks, the row that comes next.
struct zolReplayTick {
    unsigned int row;
    unsigned int tick;
    bool first() const { return tick == 0; }
};

// Every track's pattern loop count, 4 bits a track (FastTracker's counts are 0..15): tracks
// 0..15 in low, 16..31 in high.
struct zolLoopCounts {
    uint64_t low = 0, high = 0;
    bool any() const { return (low | high) != 0; }
};

class zolReplayEffects {
public:
    enum { maxTracks = 32 };

    // The row's first tick: each track reads its cell of the row (row of order's pattern),
    // starts what the cell asks for and runs the first tick's effects.
    virtual void playRow(unsigned int order, unsigned int row, zolReplayFlow& flow) = 0;
    // Every other tick, the first ticks of a delay's repeats among them: no cell is read.
    virtual void playTick(zolReplayTick at, zolReplayFlow& flow) = 0;
    // Whether a pattern loop is repeating rows, so that a single pass does not end there.
    virtual bool loopInProgress() const = 0;
    // The loop counts of a format whose single pass ends only where a row plays again with the
    // counts it played with before (FastTracker 2's); all 0 for the others.
    virtual zolLoopCounts loopCounts() const { return {}; }
    // Rows of the pattern that order plays; 0 for an order the song skips.
    virtual unsigned int rowsOf(unsigned int order) const = 0;
    // After each tick: every voice's step for the period it plays now, at outputRate (steps:
    // the speaker's steps of Amiga periods at that rate, or null when voices are not to move).
    virtual void updateSteps(const unsigned long long* steps, unsigned int outputRate) = 0;
    // The song's global volume, 0..64, which scales every voice's volume as it is heard.
    virtual unsigned int globalVolume() const = 0;
    // The track's pan 0..255 as the song sets it, or -1 for a format whose pans the channel sets.
    virtual int pan(unsigned int track) const = 0;

protected:
    ~zolReplayEffects() = default;
};

#endif

// The replay of one module, tick by tick: the song's sequencer. It walks orders, rows and
// ticks at the song's speed and tempo, times every tick in output frames, ends a single pass
// where the song wraps or plays a row again, and leaves each row and tick to the format's
// effects (zolReplayEffects: ProTracker's, zolProTrackerEffects; Scream Tracker 3's,
// zolScreamTrackerEffects; FastTracker 2's, zolFastTrackerEffects), which drive one Amiga-style
// voice per track (zolReplayVoice) and ask for jumps, loops and delays through the flow
// (zolReplayFlow) that the sequencer then follows. Like the effects, it neither allocates nor
// locks, so the mixer runs it.
#ifndef ZOL_CHANNEL_MOD_REPLAY_HPP
#define ZOL_CHANNEL_MOD_REPLAY_HPP

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "asset/zolTrackerModule.hpp"
#include "channel/zolFastTrackerEffects.hpp"
#include "channel/zolModSong.hpp"
#include "channel/zolProTrackerEffects.hpp"
#include "channel/zolScreamTrackerEffects.hpp"
#include "channel/zolReplayEffects.hpp"
#include "channel/zolReplayVoice.hpp"

// The PAL Amiga clock that periods divide.
constexpr uint32_t zolPalClock = 3546895;

// The step of a voice playing an Amiga period (above 0) at an output rate: source frames per
// output frame in 32.32.
inline unsigned long long zolReplayStep(unsigned int period, unsigned int rate) {
    return (static_cast<unsigned long long>(zolPalClock) << 32) / (static_cast<unsigned long long>(period) * rate);
}

// Steps of the replay's voices per period 0..1712 at an output rate: source frames per output
// frame in 32.32 (the speaker builds one table at every open).
void zolBuildReplaySteps(unsigned int rate, unsigned long long* steps);

class zolModReplay {
public:
    enum { maxTracks = zolReplayEffects::maxTracks, maxOrders = zolTrackerModule::maxOrders, maxRows = zolTrackerModule::maxRows };

    zolModReplay() = default;
    // The effects keep pointers to the voices: a replay stays where it was made.
    zolModReplay(const zolModReplay&) = delete;
    zolModReplay& operator=(const zolModReplay&) = delete;

    // Takes copy, a copy of the image of the song started next (or null: EFx then inverts
    // nothing), and gives back the copy held before. The voices play the copy when there is one.
    std::unique_ptr<unsigned char[]> swapImageCopy(std::unique_ptr<unsigned char[]> copy);
    // The same for the wide copy of a MOD's image (zolWidenSamples of the bytes the song plays),
    // from which the quality modes play; without one they play the bytes as the default mode does.
    std::unique_ptr<unsigned char[]> swapWideCopy(std::unique_ptr<unsigned char[]> copy);

    // Starts at order 0, row 0. steps may be null when only the song's course is wanted (its
    // duration); voices then do not move. once: the song ends when it would wrap or revisit a
    // row; otherwise it loops at the restart order.
    void start(const zolModSong& song, unsigned int outputRate, const unsigned long long* steps, bool once);
    // The same for an S3M or XM module, which must outlive the replay's use of it; its voices play
    // the module's sample bank.
    void start(const zolTrackerModule& module, unsigned int outputRate, const unsigned long long* steps, bool once);
    // Runs the next tick; false once the song has ended (nothing of that tick was done).
    bool tick();
    // Output frames of the tick last run.
    unsigned int tickFrames() const { return framesOfTick; }
    // Continues at order, row from the next tick on, as a fresh row.
    void jump(unsigned int order, unsigned int row);

    // Times the song has gone on past its last order since it started.
    unsigned int wraps() const { return wrapCount; }
    unsigned int order() const { return playingOrder; }
    unsigned int row() const { return playingRow; }
    // Tick within the row, 0 on the row's first tick (counting on through row delays).
    unsigned int tickInRow() const { return ticksIntoRow; }
    unsigned int trackCount() const { return tracks; }
    // The tempo last set: the timer takes it from the next tick on.
    unsigned int currentTempo() const { return flow.tempo; }
    const zolReplayVoice& voice(unsigned int track) const { return voices[track]; }
    zolReplayVoice& voice(unsigned int track) { return voices[track]; }
    // The track's volume 0..64 as it is heard now, the song's global volume applied.
    unsigned int trackVolume(unsigned int track) const {
        const unsigned int global = effects ? effects->globalVolume() : unsigned(zolTrackerModule::maxVolume);
        return voices[track].volume * global / zolTrackerModule::maxVolume;
    }

    // The track's pan 0..255 as the song sets it, or -1 where the song leaves pans to the channel.
    int trackPan(unsigned int track) const { return effects ? effects->pan(track) : -1; }
    // The song's tracks pan by FastTracker 2's square-root law (zolPanSplitSquareRoot), not the
    // linear one.
    bool squareRootPans() const { return effects == &fastTracker; }

    // Frames of the current tick the mixer has still to play.
    unsigned int framesLeft = 0;

private:
    void prepare(unsigned int trackCount, const unsigned char* image, size_t size, const unsigned char* wide);
    void begin(unsigned int length, unsigned int restart, unsigned int orderEntries, unsigned int rate,
               const unsigned long long* steps, bool once);
    void skipOrders();
    void readRow();
    void advanceRow();
    void nextPosition(unsigned int row, bool carried);
    bool playedBefore(unsigned int order, unsigned int row);
    bool visited(unsigned int order, unsigned int row) const;
    void markVisited(unsigned int order, unsigned int row);
    void forgetVisits();

    std::unique_ptr<unsigned char[]> imageCopy; // the copy the song plays, or null
    std::unique_ptr<unsigned char[]> wideCopy;  // a MOD's wide frames, or null
    zolProTrackerEffects proTracker;
    zolScreamTrackerEffects screamTracker;
    zolFastTrackerEffects fastTracker;
    zolReplayEffects* effects = nullptr; // the song's format's
    zolReplayFlow flow;
    zolReplayVoice voices[maxTracks];
    const unsigned long long* stepTable = nullptr;
    unsigned int tracks = 0, songLength = 0, restartOrder = 0;
    unsigned int orderMask = 0; // jumps wrap within the format's order table
    unsigned int outputRate = 0;
    bool playOnce = false;
    bool ended = true;
    bool wrapped = false; // the song went past its last order
    unsigned int wrapCount = 0;
    bool endsOnWrap = true; // a single pass ends there (MOD), not only at a row played before
    // FastTracker 2's course: a loop's jump back leaves its row as the row the next pattern
    // starts at (carriedRow), a break or jump on the loop's row wins over the loop, and a pass
    // ends only at a row played again with the loop counts it had then.
    bool fastTrackerCourse = false;
    unsigned int carriedRow = 0;

    unsigned int tempo = 0;   // the tempo that times this tick
    unsigned int counter = 0; // tick within the row's speed
    unsigned int songPosition = 0, patternPosition = 0; // the next row to read
    unsigned int playingOrder = 0, playingRow = 0, ticksIntoRow = 0;
    unsigned int rowDelayLeft = 0;
    uint64_t frameRemainder = 0;
    unsigned int framesOfTick = 0;
    uint64_t rowsVisited[maxOrders][maxRows / 64] = {}; // bit r of entry o: row r of order o was played
    // FastTracker's rows played while some loop counts, with the counts (open addressing); a
    // pass that fills the table ends.
    struct LoopVisit {
        zolLoopCounts counts;
        uint16_t order, row;
        bool used;
    };
    enum { loopVisitCapacity = 512 };
    LoopVisit loopVisits[loopVisitCapacity] = {};
    unsigned int loopVisitCount = 0;
};

#endif

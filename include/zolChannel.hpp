// The common base of the two kinds of playback voice.
#ifndef ZOL_CHANNEL_HPP
#define ZOL_CHANNEL_HPP

#include <atomic>

#include "zolExport.h"
#include "zolVolumeRamp.hpp"

class zolDriver;
struct zolVirtualVoices;

// Host threads steer a channel without the lock while the refill thread mixes it, so every
// field that both sides touch is atomic; relaxed order is enough, since each is one value
// that the mixer picks up from its next frame on.
class ZOL_API zolChannel {
    friend class zolSpeaker;
    friend struct zolMixer;
    friend struct zolTestAccess;
    friend struct zolSpeakerState;
    friend struct zolBuses;

public:
    zolChannel(const zolChannel& other);
    zolChannel& operator=(const zolChannel& other);

    // Waits for a block being mixed: once stop returns, the mixer no longer reads the data the
    // channel played, so the host may unload it.
    void stop();
    void pause();
    void resume();
    bool playing() const;
    bool paused() const;

    // Stores the volume clamped to 64; the kinds also recompute mixVolume. Ends a fade.
    virtual void volume(unsigned int v);
    // The effective gain (mixVolume), not the value last set.
    unsigned int volume() const;
    virtual void pan(unsigned int p);
    unsigned int pan() const;
    void loop(bool on);
    bool loop() const;
    void frequency(unsigned int hz);
    unsigned int frequency() const;
    // 128 plays at the data's natural rate.
    void speed(unsigned int s);
    unsigned int speed() const;
    // The old fades, kept as they always behaved; for a fade over time use fadeTo and stopAfter.
    // fadein blocks the caller for about 30 x ms milliseconds and ends at volume 64 whatever was
    // set: a sound channel's volume starts at 0 and steps up one unit every ms milliseconds to
    // 29, then jumps to 64; a music channel only stores the levels (its gain takes the last at
    // the next group volume change).
    virtual void fadein(unsigned int ms);
    // fadeout ignores ms and does not fade: a sound channel drops at once to about a ninth of
    // its volume and jumps to its last 4096 position units (a shorter sound stops); a music
    // channel stores a 24th of its volume, which its gain takes at the next group volume change.
    virtual void fadeout(unsigned int ms);
    virtual void position(unsigned int p);
    virtual unsigned int position();
    virtual unsigned int length();

    // The id of the channel's current or last playback (0 before the first): every start
    // gets a new one, so a host can tell whether the channel still plays what it started.
    unsigned int playbackId() const;

    // Moves the volume linearly to v (clamped to 64) over ms milliseconds of output, one unit
    // at a time, and returns at once. A new fade, a volume set or a stop replaces it; a paused
    // channel's fade waits. ms 0 sets the volume at once; a stopped channel is left alone.
    void fadeTo(unsigned int v, unsigned int ms);
    // Fades to 0 over ms, then stops the channel with the event ZOL_EVENT_FADED.
    void stopAfter(unsigned int ms);

    // ---- Buses: the playback's send ----
    // Sends the current playback to bus (1 .. the speaker's buses(); 0 ends the send) at level
    // 0..1, after the channel's volume and pan; with dry false the playback is heard only
    // through the bus. Every start begins unsent. ZOL_ERROR_BAD_VALUE for a level that is
    // not a number in 0..1 or a bus past zolSpeaker::busLimit; a bus the speaker does not have
    // is not heard. Any thread; the mixer takes it at its next sub-block.
    int send(unsigned int bus, float level, bool dry = true);
    unsigned int sendBus() const;
    float sendLevel() const;

protected:
    zolChannel();
    virtual ~zolChannel();

    // The play state of a start: stopped no more, paused or not (beginPlayback's last step).
    void play(bool startPaused);
    // Under the lock, once the kind's fields hold a new playback: gives it its id and the
    // asset's rate, clears what the last one left (a fade, a stop reason), sets its volume
    // within the group and starts it.
    void beginPlayback(unsigned int id, unsigned int rate, unsigned int frequency, unsigned int speed,
                       unsigned int level, unsigned int group, bool startPaused);
    // Tells the mixer's virtual voices, when the channel is one of its sound voices, that
    // something it moves the voice by changed (noteSteered), or that its position was set.
    void noteSteered();
    void noteMoved();
    // Stopped and not paused: the only state a play command starts.
    bool isFree() const;
    // stop() for those that already hold the mixer's lock: the mixer and the group commands.
    void markStopped();

    // Stores the volume (0..64) and what it gives within a group at the given volume (the
    // kinds' mixVolume and track gains), fade or not.
    virtual void applyVolume(unsigned int level, unsigned int group);
    // Before a volume setter stores: ends the channel's fade and, while the mixer moves the
    // level or its group's, takes the lock (true: the caller leaves it after its store).
    bool holdForVolume();
    // Before the blocking fades store levels of their own: ends the channel's fade.
    void endRampForSetter();
    void startRamp(unsigned int target, unsigned int ms, unsigned int endReason);
    // The only writers of ramping, under the lock: runRamp starts a fade the mixer runs,
    // stopRamp ends it where it stands.
    void runRamp(const zolVolumeRamp& fade);
    void stopRamp();

    // The play state is one word, so a host's pause() can never interleave with the
    // mixer's stop() into "stopped and paused".
    enum : unsigned char { stateStopped = 1, statePaused = 2 };

    // Given by the speaker when it makes its pools, so that a channel never reaches back into it:
    // the driver whose critical section keeps the mixer out, and the volume of the channel's group.
    zolDriver* mixLock;
    // The speaker's virtual voices and this voice's place among them, for sound voices; a copy
    // keeps its own.
    zolVirtualVoices* virtualVoices;
    unsigned int voiceIndex;
    const std::atomic<unsigned int>* groupVolume;
    const std::atomic<bool>* groupFading; // the group's volume fades: setters store under the lock
    unsigned int outputRate;              // output frames a second, for the length of a fade
    std::atomic<unsigned int> volumeLevel; // as last set, 0..64
    std::atomic<unsigned int> mixVolume;   // the gain the mixer applies
    std::atomic<unsigned int> panPosition; // 0 left, 128 centre, 255 right
    std::atomic<bool> looping;
    std::atomic<unsigned char> playState;  // stateStopped and statePaused bits
    std::atomic<unsigned int> baseRate;    // natural rate of the bound data, set at start
    std::atomic<unsigned int> playFrequency;
    std::atomic<bool> rateChanged;         // the mixer recomputes its step and clears it
    std::atomic<unsigned int> playSpeed;
    std::atomic<unsigned int> playback; // id of the current or last playback
    unsigned int priority;              // copied from the asset at start, under the lock
    zolVolumeRamp ramp;                 // the fade the mixer runs while ramping is set
    std::atomic<bool> ramping;          // runRamp and stopRamp write it; setters read it without the lock
    // The reason reported when the mixer finds the channel stopped by someone else: a host's
    // stop, or ZOL_EVENT_FADED from a stopAfter(0). Reset by every start.
    unsigned int stopReason;
    // The send (zolBusRoute's packing): written by send() and cleared by each start.
    std::atomic<unsigned int> busSend;
};

#endif

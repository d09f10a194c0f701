// The object a host creates and talks to: output, channel pools, mixer and commands.
#ifndef ZOL_SPEAKER_HPP
#define ZOL_SPEAKER_HPP

#include <stdint.h>

#include <atomic>

#include "zolConstants.h"
#include "zolDriver.hpp"
#include "zolEvent.h"
#include "zolExport.h"
#include "zolFilter.h"

class zolChannel;
class zolSoundChannel;
class zolMusicChannel;
class zolSound;
class zolMusic;
class zolStream;
struct zolSpeakerState;

class ZOL_API zolSpeaker {
    friend struct zolMixer;
    friend struct zolTestAccess;
    friend struct zolProTrackerPeriods;
    friend struct zolSpeakerState;

public:
    enum { periodCount = 1713, noteCount = 84, finetuneRows = 16 };
    // The most channels a pool may have. Below it a pool is bounded by memory alone: a sound
    // channel takes about 920 bytes (itself, its hidden twin, their filters, the mixer's lists
    // and its share of the event queue), and mixing cost grows with the channels that play, not
    // with the pool.
    // An explicit channel index reaches the pool's first 65,536 (ZOL_PLAY_CHANNEL_MASK).
    enum : unsigned int { poolChannelLimit = 1u << 24 };

    zolSpeaker();
    virtual ~zolSpeaker();
    zolSpeaker(const zolSpeaker&) = delete;
    zolSpeaker& operator=(const zolSpeaker&) = delete;

    // Output buffering for the next open(); -2 while open, -10000 for a negative ms.
    int bufferLength(int ms);
    int bufferLength() const;
    // While open on a zolWinMM, the ring's length in ms as it was rounded to whole blocks
    // (zolWinMM::bufferLength); otherwise bufferLength().
    int bufferLengthInForce() const;
    // Opens the platform's default output. bits 8 gives 8-bit output, anything else 16-bit.
    // A pool past poolChannelLimit gives -10, as one that memory cannot hold.
    int open(unsigned int rate, unsigned int bits, bool stereo, unsigned int musicChannels,
             unsigned int soundChannels);
    // The same on a driver the host owns: close() closes it but never deletes it. Null gives -5.
    int open(zolDriver* driver, unsigned int rate, unsigned int bits, bool stereo,
             unsigned int musicChannels, unsigned int soundChannels);
    int close();

    // Global numbers: music channels first, then sound channels. Null outside.
    zolChannel* channel(int index);
    unsigned int maxChannelMusics() const;
    unsigned int maxChannelSounds() const;
    void suspend();
    void resume();
    void volumeSounds(unsigned int v);
    unsigned int volumeSounds() const;
    void volumeMusics(unsigned int v);
    unsigned int volumeMusics() const;
    // Mixing quality, ZOL_QUALITY_* flags (others are dropped); 0 until set, kept across opens.
    // The mixer takes a change at its next block.
    void quality(unsigned int flags);
    unsigned int quality() const;
    // Opt-in: once the output has been silent for ms (no channel playing or paused, no fade
    // running), the waveform driver stops its device and its refill thread sleeps without a
    // timer until a playback or a fade starts; that sound then starts in the first block
    // mixed, after the device's own restart. 0 (the default) keeps the output running.
    // Kept across opens, may change while open. Drivers the host paces (zolRenderDriver, a
    // host's own) mix every block asked for: there it changes nothing.
    void idleSuspend(unsigned int ms);
    unsigned int idleSuspend() const;
    // Virtual voices for large scenes: while more than n sound channels play, the mixer mixes
    // only the n most audible (their volume within the group's; higher priority, then the
    // younger playback, among equals) and moves the others on in time unheard: loops stay in
    // phase, ends, events, fades and position() are as if they were mixed. A voice that joins
    // or leaves the n fades in or out over ZOL_DECLICK_MS. 0 (the default) mixes every voice;
    // kept across opens, taken at the mixer's next block. Fading-out tails of stopped or stolen
    // playbacks take part like any voice.
    void audibleVoices(unsigned int n);
    unsigned int audibleVoices() const;
    // ---- Positioned voices: the listener and the space's settings ----
    // OpenAL's listener and conventions (zolSoundChannel::place places a voice): by default at
    // the origin, still, facing -Z with +Y up; the inverse clamped distance model; doppler factor
    // 1 and a speed of sound of 343.3 units a second. Any host thread may call these at any
    // time, open or not (they are kept across opens); the mixer takes them at its next block.
    // Each gives ZOL_OK, or ZOL_ERROR_BAD_VALUE for a value that is not finite (or out of its
    // range: a negative doppler factor, a speed of sound not above 0, an unknown model), and
    // then changes nothing.
    int listenerPosition(float x, float y, float z);
    int listenerVelocity(float x, float y, float z);
    // The direction the listener faces (at) and its up; they need not be at right angles. A
    // voice's pan follows how far it lies toward at x up, the listener's right.
    int listenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
    // ZOL_DISTANCE_* for every positioned voice.
    int distanceModel(unsigned int model);
    unsigned int distanceModel() const;
    // OpenAL's doppler formula: f' = f x (c - k x vl) / (c - k x vs), with vl and vs the
    // listener's and the voice's speeds along the line from voice to listener, each held below
    // c / k; 0 turns it off. The pitch is held within [0, 256].
    int dopplerFactor(float k);
    int speedOfSound(float c);
    // ---- end of positioned voices ----
    // Move a group volume linearly to v over ms milliseconds of output, one unit at a time,
    // and return at once; every channel's gain follows. The group's volume setter or a new
    // fade replaces the fade; ms 0 sets the volume at once. Open speakers only.
    void fadeSounds(unsigned int v, unsigned int ms);
    void fadeMusics(unsigned int v, unsigned int ms);

    // Sounds: the started channel's global number, or -1000 (refusal() tells why).
    int playSound(zolSound* sound, unsigned int flags);
    // The old fade-in, kept as it always behaved: playSound at volume 1 (nearly silent), left
    // there; ms is not used. To fade in, start with ZOL_PLAY_PAUSED, then on the channel
    // volume(0), fadeTo(64, ms) and resume().
    int playSoundFadeIn(zolSound* sound, unsigned int flags, unsigned int ms);
    void stopSounds();
    // The same, but each playing sound fades out over rampMs (about 5 ms avoids a click) on a
    // voice of its own: the channels are free at once and the events come at once; the sounds
    // are read until playingSoundInstance gives 0.
    void stopSounds(unsigned int rampMs);
    void pauseSounds();
    void unpauseSounds();
    unsigned int playingChannelSounds() const;
    // Playing channels that play this sound, and the hidden voices that still fade out what a
    // ramped stopSounds(ms) or a steal took from a channel (they read its samples for those few
    // milliseconds of output). 0 means nothing reads the sound any more: it may be unloaded. Once
    // such a fade-out has been started it counts under the lock, so that a 0 also means the
    // mixer's last read of it is over.
    unsigned int playingSoundInstance(const zolSound* sound) const;

    // Modules: the music channel's number, or -1000 (refusal() tells why). With ZOL_PLAY_REPLAY the channel replays
    // the song into the output; without it the channel only keeps the song's place.
    int playMusic(zolMusic* music, unsigned int flags);
    void stopMusics();
    void pauseMusics();
    void unpauseMusics();
    unsigned int playingChannelMusics() const;
    unsigned int playingMusicInstance(const zolMusic* music) const;
    // A loaded stream on a music channel (flags as for playMusic; ZOL_PLAY_PAUSED applies): the
    // channel's number, or -1000 (refusal() tells why). The first block is decoded here, the
    // rest by the speaker's feeder thread, made at the first call. A stream plays on one channel
    // at a time: a new playback of it stops the last. It ends with ZOL_EVENT_REACHED_END, or
    // loops while zolStream::loop is set.
    int playStream(zolStream* stream, unsigned int flags);
    // Tops up every playing stream's ring on the calling thread, as the feeder thread does
    // every few milliseconds: a host that renders faster than real time (zolRenderDriver)
    // calls it before each block, so that its streams never run dry.
    void feedStreams();
    // Why the last play command that gave -1000 was refused: a short English text such as
    // "all sound channels busy", "" until one was. A success leaves it as it is, and each
    // refusal replaces it: with several host threads playing at once it is the latest refusal
    // of any of them. The text is static, safe to keep and to read from any thread.
    const char* refusal() const;

    // Ended playbacks, oldest first; any host thread may drain them. False when none waits.
    // Nothing is ever called on the audio thread. Closing the speaker drops what is left.
    bool nextEvent(zolEvent& event);
    // Events lost to a full queue since open (each is also counted in the next one delivered).
    unsigned long long droppedEvents() const;
    // As nextEvent, but sleeps up to timeoutMs for an ended playback: true with one, false on
    // timeout or while the speaker is closed. Any number of host threads may wait; each event
    // goes to one of them, and close() wakes them all (they give false). The audio thread makes
    // no system call for this while nobody waits; it wakes the waiters when they are there.
    bool waitEvent(zolEvent& event, unsigned int timeoutMs);
    // A handle for the host's own poll loop: on Linux an eventfd descriptor (an int; poll it for
    // POLLIN), on Windows an event HANDLE (wait on it). Level-like: it is readable or signalled
    // while events wait. The speaker resets it when nextEvent or waitEvent finds none left, so
    // after each wake drain with nextEvent until it gives false; it may rarely be readable with
    // none left (that nextEvent resets it). Never read from it or reset it yourself. Once a host
    // has asked for it, an event that arrives in an empty queue costs the audio thread one
    // system call to set it; without asking, none. The same handle from construction until the
    // speaker is destroyed, across close and open; -1 when the system could not make one (open
    // then fails with -10).
    intptr_t eventHandle();

    // ---- Buses, effects and the master limiter ----
    // Buses take the sends of voices (zolChannel::send) and play them through an effect, a
    // gain and a ducker into the output, beside the voices' dry sound. A speaker makes them at
    // open: buses(n) before open (0..busLimit, kept across opens; -2 while open,
    // ZOL_ERROR_BAD_VALUE past the limit). Each bus, numbered from 1, starts plain (no
    // effect) at gain 1 with no ducking. A bus's tail plays on after its last voice ends and
    // costs nothing once it has died away. The setters work from any thread while the speaker
    // is open (-3 when it is not), the mixer takes a change at its next sub-block, and each
    // gives ZOL_ERROR_BAD_VALUE, changing nothing, for a bus it does not have or a value
    // that is not a number within its range.
    enum : unsigned int { busLimit = ZOL_BUS_LIMIT };
    int buses(unsigned int count);
    unsigned int buses() const;
    // The bus's output gain, 0..4.
    int busGain(unsigned int bus, float gain);
    // An echo: the input delayed by delaySeconds (0.001 .. 1; above 192 kHz at most 192,000
    // frames), fed back at feedback (0 .. 0.95) through a low-pass whose damping (0 .. 1) takes
    // more of the highs from each repeat.
    int busEcho(unsigned int bus, float delaySeconds, float feedback, float damping);
    // A Freeverb-type reverb (eight damped combs into four allpasses a side) whose decay time
    // (RT60, the time it takes to fall by 60 dB) is decaySeconds (0.1 .. 30); damping (0 .. 1)
    // shortens the decay of the highs.
    int busReverb(unsigned int bus, float decaySeconds, float damping);
    // No effect: the bus adds its input at its gain (a group for ducking or a common level).
    int busPlain(unsigned int bus);
    // A filter on the bus's input, before its effect: the types and limits of a sound
    // channel's filter (zolFilter.h; ZOL_FILTER_NONE ends it). One set before the bus first
    // plays applies at once; later changes and the end glide over ZOL_FILTER_GLIDE_FRAMES.
    int busFilter(unsigned int bus, const zolFilter& settings);
    // Side-chain ducking: while the input of keyBus is above -60 dB of full scale, this bus's
    // gain goes down to duckedGain (0..1) over attackSeconds, and back up over releaseSeconds
    // once it falls silent (each 0..10); keyBus 0 ends the ducking.
    int busDucking(unsigned int bus, unsigned int keyBus, float duckedGain, float attackSeconds,
                   float releaseSeconds);
    // Opt-in master limiter: the mixed output is limited to full scale with a look-ahead of at
    // most 2 ms (the output lags by as much) and a smooth 50 ms recovery, so that no sample
    // clips. Off (the default), loud sums clamp as they always did. Kept across opens; the
    // mixer takes a change at its next block (switched while sound plays, the output gains or
    // loses the look-ahead's delay at once).
    void limiter(bool on);
    bool limiter() const;

protected:
    static void audioCallback(void* user, unsigned char* buffer, int byteCount);
    void updateModSFX(unsigned char* buffer, int byteCount);
    void createTables(unsigned int rate);
    unsigned int findBestNoteIndex(unsigned int period);

    static const unsigned short periodTable[finetuneRows][noteCount];

private:
    zolDriver* driver;
    bool opened;
    unsigned int musicChannelCount;
    zolMusicChannel* musicChannels;
    zolMusicChannel** activeMusicChannels;
    unsigned int soundChannelCount;
    // The pool, then soundChannelCount hidden voices: voice count + n plays the last few
    // milliseconds of a playback that left channel n at once. The scratch list covers both.
    zolSoundChannel* soundChannels;
    zolSoundChannel** activeSoundChannels;

protected:
    unsigned int stepTable[periodCount];
    unsigned short noteIndexTable[periodCount];

private:
    std::atomic<unsigned int> volumeMusicsLevel;
    std::atomic<unsigned int> volumeSoundsLevel;
    unsigned int outputRate;
    unsigned int outputStereo;
    unsigned int output16Bit;
    int bufferLengthMs;
    // Everything else the mixer, the commands and the events share (src/speaker). Made by the
    // constructor; null only when that ran out of memory, and then open() says so.
    zolSpeakerState* state;
};

#endif

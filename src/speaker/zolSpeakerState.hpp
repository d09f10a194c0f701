// What the speaker keeps behind its one private pointer: the state its mixer, commands and
// events share, and the helpers that work on it, out of the installed header. Made by the
// speaker's constructor; the speaker's own fields are reached through speaker.
#ifndef ZOL_SPEAKER_STATE_HPP
#define ZOL_SPEAKER_STATE_HPP

#include <atomic>

#include "speaker/zolSpace.hpp"
#include "speaker/zolBuses.hpp"
#include "speaker/zolLimiter.hpp"
#include "speaker/zolMixSubBlock.hpp"
#include "speaker/zolVirtualVoices.hpp"
#include "zolFilterState.hpp"
#include "zolSpeaker.hpp"
#include "zolVolumeRamp.hpp"

class zolChannel;
class zolEventQueue;
class zolModReplay;
class zolMusic;
class zolSound;
class zolStreamFeeder;
struct zolStreamState;
class zolWinMM;

// The two channel groups, each with its own volume and fade.
enum class zolGroup { sounds, musics };

// A group volume's timed fade, run by the mixer while it is running. start and stop, under the
// lock, are the only writers of running; channel setters read it without the lock.
struct zolGroupFade {
    zolVolumeRamp ramp{};
    std::atomic<bool> running{false};

    void start(const zolVolumeRamp& fade) {
        ramp = fade;
        running.store(true, std::memory_order_relaxed);
    }
    void stop() { running.store(false, std::memory_order_relaxed); }
    bool active() const { return running.load(std::memory_order_relaxed); }
};

struct zolSpeakerState {
    explicit zolSpeakerState(zolSpeaker& owner);
    ~zolSpeakerState();
    zolSpeakerState(const zolSpeakerState&) = delete;
    zolSpeakerState& operator=(const zolSpeakerState&) = delete;

    // Lifecycle (zolSpeakerLifecycle.cpp). openOn opens the driver in place and builds the pools;
    // failPools closes the driver again when they cannot be made; releaseDriver deletes an owned one.
    int openOn(unsigned int rate, unsigned int bits, bool stereo, unsigned int musicChannels,
               unsigned int soundChannels);
    int failPools();
    void releaseDriver();
    // Frees what open made beside the pools (close() frees those): replays, bitmaps, events, sums.
    void releasePools();

    // The pool, then one hidden voice per channel.
    unsigned int soundVoiceCount() const { return 2 * speaker.soundChannelCount; }
    // The play commands (zolSoundCommands.cpp).
    int playSoundOn(zolSound* sound, unsigned int flags, unsigned int startVolume);

    // Playback ids and ends (zolPlaybackEnds.cpp), all under the lock.
    // Whenever a sound voice leaves the stopped state: the mixer looks at it and, for a channel
    // of the pool, its end is reported once.
    void noteSoundStarted(unsigned int index);
    void noteMusicStarted(unsigned int index);
    // The next playback's id; never 0.
    unsigned int nextPlaybackId();
    // The one end path of a channel's playback: reports it with reason, once per playback, and
    // ends its fade. A stop found made (by a host, or a stopAfter(0)) gives the channel's stopReason.
    void soundEnded(unsigned int index, unsigned int reason);
    void musicEnded(unsigned int index, unsigned int reason);
    // What both push: the event of channel's playback as event channel eventChannel.
    void pushEnded(const zolChannel& channel, int eventChannel, unsigned int reason, const zolSound* sound,
                   const zolMusic* music);

    // Streams (zolStreamCommands.cpp): zolStreamUnbind, zolStreamSeek.
    static void unbindStream(zolStreamState& stream);
    static bool seekStream(zolStreamFeeder& feeder, zolMusicChannel& channel, uint64_t frame);

    // Refusals (zolPlayRefusals.cpp). refuse keeps reason, a static text, for refusal() and
    // gives -1000; the pool refusals say why a pool, under the lock, had no channel to give.
    int refuse(const char* reason);
    const char* soundPoolRefusal(const zolSound& sound, unsigned int flags, bool stealing) const;
    const char* musicPoolRefusal(unsigned int flags) const;
    // Under the lock: the music channel a module or stream takes (flags as for playMusic), or -1
    // with the pool's refusal kept (zolMusicCommands.cpp).
    int chooseMusicChannel(unsigned int flags);

    // Stealing and stops with a ramp (zolStealing.cpp), under the lock.
    // For ZOL_PLAY_STEAL: the channel a sound takes when none is free, or -1.
    int chooseStolenChannel(const zolSound& sound) const;
    // Ends the playback of sound channel index with reason; a playing one fades out over ms on
    // the channel's hidden twin.
    void releaseWithRamp(unsigned int index, unsigned int reason, unsigned int ms);

    // The idle pause (zolIdleSuspend.cpp). armIdleSuspend (host) sets idleAfterFrames from the
    // idle time; countSilence (mixer, after a block that added nothing) stops the output once
    // the silence has lasted that long; wakeOutput, under the lock, wherever a playback or a
    // fade starts, ends the pause.
    void armIdleSuspend();
    void countSilence(unsigned int frames);
    void wakeOutput();

    // Device moves (zolDeviceMoves.cpp): from the mixer, one ZOL_EVENT_DEVICE_CHANGED event
    // when the driver's output moved since the last block; moves that come close together are
    // one event, the driver's name tells where the output is now.
    void reportDeviceMove();
    unsigned int deviceMovesSeen = 0; // the mixer's own, from open on

    // The groups (zolGroupFades.cpp).
    zolGroupFade& fade(zolGroup group) { return group == zolGroup::sounds ? soundsFade : musicsFade; }
    // The group's volume as it stands, 0..64.
    unsigned int level(zolGroup group) const;
    // Stores a group volume (clamped to 64) and recomputes every channel's gains from it.
    void applyLevel(zolGroup group, unsigned int v);
    // The group volume setter: ends the group's fade and applies v.
    void setVolume(zolGroup group, unsigned int v);
    // Open speakers only: starts a group fade to v over ms, or sets the level at once when ms is
    // shorter than a frame.
    void startFade(zolGroup group, unsigned int v, unsigned int ms);

    zolSpeaker& speaker;
    // The module replay's steps for the PAL Amiga clock, 32.32 frames per output frame.
    unsigned long long replayStepTable[zolSpeaker::periodCount] = {};
    bool ownsDriver = false;
    zolModReplay* musicReplays = nullptr; // one per music channel
    // Set under the lock when a hidden voice first starts a fade-out; cleared by open.
    std::atomic<bool> soundTailsStarted{false};
    // Bit n: the mixer looks at sound voice n each block. Set when the voice starts
    // (noteSoundStarted), cleared by the mixer once it finds the voice stopped (collectSounds).
    unsigned long long* soundWatched = nullptr;
    // Bit w: word w of soundWatched may have a bit set (set with it, cleared by the mixer).
    unsigned long long* soundWatchedWords = nullptr;
    // Bit n: sound channel n's playback started and its end is not reported yet. Set when it
    // starts (noteSoundStarted), cleared where it is reported (soundEnded). Hidden voices have none.
    unsigned long long* soundEndPending = nullptr;
    // Bit n: music channel n's playback started and its end is not reported yet (noteMusicStarted,
    // musicEnded). A reported channel is stopped, so the mixer looks at these only.
    unsigned long long* musicEndPending = nullptr;
    // Made with the state and kept until the speaker is destroyed, so that waiters outlive
    // close(); open makes its ring and close frees it.
    zolEventQueue* events;
    // The mixer's 32-bit sums of a span, left then right, zolMixSpanFrames apart: zero between
    // blocks, since each store pass clears what it read. wideSums: the 64-bit sums that take them
    // over where they could outgrow 32 bits (laid out alike). spanEnds: the sound voices that
    // ended in the span being mixed (one entry a voice at most).
    int* mixSums = nullptr;
    int64_t* wideSums = nullptr;
    zolMixSpanEnd* spanEnds = nullptr;
    unsigned int lastPlaybackId = 0;
    // ZOL_QUALITY_* flags; kept across opens.
    std::atomic<unsigned int> qualityFlags{0};
    // The most sound voices mixed at once, 0 for all of them (audibleVoices); kept across opens.
    std::atomic<unsigned int> audibleLimit{0};
    // Every sound voice's filter (zolSoundChannel::filterSlot); made by open, freed by releasePools.
    zolFilterSlot* filterSlots = nullptr;
    // What the mixer keeps for its choice of audible voices; made by open, freed by releasePools.
    zolVirtualVoices virtualVoices;
    zolGroupFade soundsFade;
    zolGroupFade musicsFade;
    // Positioned voices (zolSpace.hpp): the listener, kept across opens; per sound voice its
    // place (host-written) and the mixer's glide, made by open and freed by releasePools; and
    // whether any voice was placed or given another pan law since open.
    zolListenerSpace listener;
    zolVoiceSpace* voiceSpaces = nullptr;
    zolSpaceGlide* spaceGlides = nullptr;
    std::atomic<bool> spaceInUse{false};
    // A positioned voice's own mono sums of a sub-block; zero between uses.
    int32_t* spaceSums = nullptr;
    // The idle time in ms, 0 (off) until set; kept across opens.
    std::atomic<unsigned int> idleSuspendMs{0};
    // Frames of mixed silence after which the output stops; 0: never. Written by the host
    // (armIdleSuspend, releasePools), read by the mixer.
    std::atomic<unsigned int> idleAfterFrames{0};
    unsigned int silentFrames = 0; // the mixer's own
    // While open on the waveform driver, that driver (it paces the mixer); otherwise null.
    zolWinMM* pacedDriver = nullptr;
    // Made by the first playStream (host threads that start streams at once race to make it:
    // one keeps its own), ended by close (releasePools).
    std::atomic<zolStreamFeeder*> feeder{nullptr};
    // The reason of the latest refused play command; written by refuse only.
    std::atomic<const char*> lastRefusal{""};

    // ---- Buses and the limiter ----
    // Under open: the settings of bus number bus, or the setter's error (zolBusCommands.cpp).
    int busSettings(unsigned int bus, zolBusSettings*& settings);
    // The buses the next open makes (zolSpeaker::buses); kept across opens.
    std::atomic<unsigned int> busCount{0};
    // Made by open for busCount buses, freed by releasePools.
    zolBuses buses;
    // Asked by the host (zolSpeaker::limiter), kept across opens; the mixer follows it at its
    // next block, resetting the limiter as it switches (limiterInUse is the mixer's own).
    std::atomic<bool> limiterOn{false};
    bool limiterInUse = false;
    zolLimiter limiter; // made by open for the output rate
};

// A play command on a speaker that is not open (its state is missing only when the constructor
// ran out of memory).
inline int zolRefuseClosed(zolSpeakerState* state) {
    return state ? state->refuse("speaker not open") : ZOL_ERROR_REFUSED;
}

#endif

// What the speaker keeps behind its one private pointer: the state its mixer, commands and
// events share, out of the installed header.
#ifndef ZOL_SPEAKER_STATE_HPP
#define ZOL_SPEAKER_STATE_HPP

#include <atomic>

#include "zolVolumeRamp.hpp"

class zolSpeaker;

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
    explicit zolSpeakerState(zolSpeaker& owner) : speaker(owner) {}
    zolSpeakerState(const zolSpeakerState&) = delete;
    zolSpeakerState& operator=(const zolSpeakerState&) = delete;

    zolGroupFade& fade(zolGroup group) { return group == zolGroup::sounds ? soundsFade : musicsFade; }
    // The group's volume as it stands, 0..64.
    unsigned int level(zolGroup group) const;
    // Stores a group volume (clamped to 64) and recomputes every channel's gains from it.
    void applyLevel(zolGroup group, unsigned int v);
    // The group volume setter: ends the group's fade and applies v.
    void setVolume(zolGroup group, unsigned int v);
    // Open speakers only: starts a group fade to v over ms, or sets the level at once when ms is shorter than a frame.
    void startFade(zolGroup group, unsigned int v, unsigned int ms);

    zolSpeaker& speaker;
    zolGroupFade soundsFade;
    zolGroupFade musicsFade;
    // Bit n: the mixer looks at sound voice n each block. Set when the voice starts
    // (noteSoundStarted), cleared by the mixer once it finds the voice stopped (collectSounds).
    unsigned long long* soundWatched = nullptr;
    // Bit n: sound channel n's playback started and its end is not reported yet. Set when it
    // starts (noteSoundStarted), cleared where it is reported (soundEnded). Hidden voices have none.
    unsigned long long* soundEndPending = nullptr;
    // Bit n: music channel n's playback started and its end is not reported yet (noteMusicStarted,
    // musicEnded). A reported channel is stopped, so the mixer looks at these only.
    unsigned long long* musicEndPending = nullptr;
};

#endif

// The group volumes, their timed fades and the level they set; the mixer runs the fades.
#include "zolSpeaker.hpp"

#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolRampSteps.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolMusicChannel.hpp"
#include "zolSoundChannel.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

unsigned int zolSpeakerState::level(zolGroup group) const {
    return (group == zolGroup::sounds ? speaker.volumeSoundsLevel : speaker.volumeMusicsLevel).load(relaxed);
}

void zolSpeakerState::applyLevel(zolGroup group, unsigned int v) {
    // Each channel keeps its own level; only what the group gives it changes.
    const auto reapply = [](zolChannel& c, unsigned int g) { c.applyVolume(c.volumeLevel.load(relaxed), g); };
    if (group == zolGroup::sounds)
        zolSetGroupVolume(speaker.volumeSoundsLevel, v, speaker.soundChannels, soundVoiceCount(), reapply);
    else
        zolSetGroupVolume(speaker.volumeMusicsLevel, v, speaker.musicChannels, speaker.musicChannelCount, reapply);
}

void zolSpeakerState::setVolume(zolGroup group, unsigned int v) {
    if (!speaker.opened) return applyLevel(group, v);
    // Under the lock, so that no step of a fade the mixer runs overwrites the new gains.
    speaker.driver->enterCriticalSection();
    fade(group).stop();
    applyLevel(group, v);
    speaker.driver->leaveCriticalSection();
}

void zolSpeakerState::startFade(zolGroup group, unsigned int v, unsigned int ms) {
    if (v > 64) v = 64;
    const unsigned int frames = zolRampFrames(ms, speaker.outputRate);
    speaker.driver->enterCriticalSection();
    if (frames == 0) {
        fade(group).stop();
        applyLevel(group, v);
    } else {
        fade(group).start(zolVolumeRamp{level(group), v, frames, 0, 0, 0});
        wakeOutput(); // a fade's time runs while nothing plays
    }
    speaker.driver->leaveCriticalSection();
}

void zolSpeaker::volumeSounds(unsigned int v) {
    if (state) state->setVolume(zolGroup::sounds, v);
}

unsigned int zolSpeaker::volumeSounds() const { return volumeSoundsLevel.load(relaxed); }

void zolSpeaker::volumeMusics(unsigned int v) {
    if (state) state->setVolume(zolGroup::musics, v);
}

unsigned int zolSpeaker::volumeMusics() const { return volumeMusicsLevel.load(relaxed); }

// An open speaker always has its state.
void zolSpeaker::fadeSounds(unsigned int v, unsigned int ms) {
    if (opened) state->startFade(zolGroup::sounds, v, ms);
}

void zolSpeaker::fadeMusics(unsigned int v, unsigned int ms) {
    if (opened) state->startFade(zolGroup::musics, v, ms);
}

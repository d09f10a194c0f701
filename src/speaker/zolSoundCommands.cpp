#include "zolSpeaker.hpp"

#include "zolSound.hpp"
#include "zolSoundChannel.hpp"
#include "speaker/zolBiquad.hpp"
#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolSpeakerState.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
} // namespace

int zolSpeaker::playSound(zolSound* sound, unsigned int flags) {
    return opened ? state->playSoundOn(sound, flags, sound ? sound->volumeLevel : 0) : zolRefuseClosed(state);
}

int zolSpeaker::playSoundFadeIn(zolSound* sound, unsigned int flags, unsigned int) {
    return opened ? state->playSoundOn(sound, flags, 1) : zolRefuseClosed(state);
}

int zolSpeakerState::playSoundOn(zolSound* sound, unsigned int flags, unsigned int startVolume) {
    zolSpeaker& s = speaker;
    if (!sound || !sound->sampleData) return refuse("sound not loaded");
    s.driver->enterCriticalSection();
    int chosen = zolChooseChannel(
        s.soundChannelCount, flags, sound->maxPlaybacks, [&s](unsigned int i) { return s.soundChannels[i].isFree(); },
        [&s, sound](unsigned int i) { return s.soundChannels[i].sampleData.load(relaxed) == sound->sampleData; });
    const bool steal = chosen < 0 && (flags & ZOL_PLAY_ANY_CHANNEL) && (flags & ZOL_PLAY_STEAL);
    if (steal) chosen = chooseStolenChannel(*sound);
    if (chosen < 0) {
        refuse(soundPoolRefusal(*sound, flags, steal));
        s.driver->leaveCriticalSection();
        return ZOL_ERROR_REFUSED;
    }

    const unsigned int index = static_cast<unsigned int>(chosen);
    zolSoundChannel& channel = s.soundChannels[index];
    if (steal) releaseWithRamp(index, ZOL_EVENT_STOLEN, ZOL_DECLICK_MS);
    // A host thread stopped the previous playback here and the mixer has not seen it yet.
    soundEnded(index, channel.stopReason);
    channel.sound = sound;
    channel.priority = sound->priorityLevel;
    channel.sampleData.store(sound->sampleData, relaxed);
    channel.cursor.store(0, relaxed);
    channel.end.store(sound->frameCount << 8, relaxed);
    // Checked again here: a host thread may set the region while this reads it.
    const bool region = sound->loopStartFrame < sound->loopEndFrame && sound->loopEndFrame <= sound->frameCount;
    channel.loopStart.store(region ? sound->loopStartFrame << 8 : 0, relaxed);
    channel.loopEnd.store(region ? sound->loopEndFrame << 8 : 0, relaxed);
    channel.looping.store(sound->looping, relaxed);
    channel.panPosition.store(sound->panPosition, relaxed);
    channel.is8Bit.store(sound->is8Bit, relaxed);
    channel.isStereo.store(sound->isStereo, relaxed);
    channel.space->reset();
    channel.publishFilter(zolBiquadIdentity, false);
    channel.beginPlayback(nextPlaybackId(), sound->baseRate, sound->playFrequency, sound->playSpeed, startVolume,
                          s.volumeSoundsLevel.load(relaxed), (flags & ZOL_PLAY_PAUSED) != 0);
    noteSoundStarted(index);
    s.driver->leaveCriticalSection();
    return static_cast<int>(s.musicChannelCount + index);
}

void zolSpeaker::stopSounds() {
    if (opened)
        zolStopPool(driver, soundChannels, soundChannelCount,
                    [this](unsigned int i, bool foundStopped) {
                        zolSoundChannel& channel = soundChannels[i];
                        state->soundEnded(i, foundStopped ? channel.stopReason : ZOL_EVENT_GROUP_STOPPED);
                        channel.markStopped();
                    });
}

void zolSpeaker::pauseSounds() {
    if (opened) zolApplyToPool(driver, soundChannels, soundChannelCount, &zolChannel::pause);
}

void zolSpeaker::unpauseSounds() {
    if (opened) zolApplyToPool(driver, soundChannels, soundChannelCount, &zolChannel::resume);
}

unsigned int zolSpeaker::playingChannelSounds() const {
    return zolCountPlaying(soundChannels, soundChannelCount);
}

unsigned int zolSpeaker::playingSoundInstance(const zolSound* sound) const {
    if (!sound || !sound->sampleData) return 0;
    const auto playsSound = [sound](const zolSoundChannel& channel) {
        return channel.sampleData.load(relaxed) == sound->sampleData;
    };
    // Without fade-outs on the hidden voices the channels are all there is, and a channel's
    // stop() already waits for the block being mixed.
    if (!opened || !state->soundTailsStarted.load(relaxed))
        return zolCountPlaying(soundChannels, soundChannelCount, playsSound);
    // The mixer stops a fade-out under the lock: counting under it orders its last read of the
    // samples before the host's unload.
    driver->enterCriticalSection();
    const unsigned int playing = zolCountPlaying(soundChannels, state->soundVoiceCount(), playsSound);
    driver->leaveCriticalSection();
    return playing;
}

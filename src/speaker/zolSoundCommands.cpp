#include "zolSpeaker.hpp"

#include "zolSound.hpp"
#include "zolSoundChannel.hpp"
#include "speaker/zolPoolOperations.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
} // namespace

void zolSpeaker::noteSoundStarted(unsigned int index) { soundStarted[index / 64] |= 1ull << (index % 64); }

int zolSpeaker::playSound(zolSound* sound, unsigned int flags) {
    return playSoundOn(sound, flags, sound ? sound->volumeLevel : 0);
}

int zolSpeaker::playSoundFadeIn(zolSound* sound, unsigned int flags, unsigned int) {
    return playSoundOn(sound, flags, 1);
}

int zolSpeaker::playSoundOn(zolSound* sound, unsigned int flags, unsigned int startVolume) {
    if (!opened) return refuse("speaker not open");
    if (!sound || !sound->sampleData) return refuse("sound not loaded");
    driver->enterCriticalSection();
    int chosen = zolChooseChannel(
        soundChannelCount, flags, sound->maxPlaybacks, [this](unsigned int i) { return soundChannels[i].isFree(); },
        [this, sound](unsigned int i) { return soundChannels[i].sampleData.load(relaxed) == sound->sampleData; });
    const bool steal = chosen < 0 && (flags & ZOL_PLAY_ANY_CHANNEL) && (flags & ZOL_PLAY_STEAL);
    if (steal) chosen = chooseStolenChannel(*sound);
    if (chosen < 0) {
        refuse(soundPoolRefusal(*sound, flags, steal));
        driver->leaveCriticalSection();
        return ZOL_ERROR_REFUSED;
    }

    const unsigned int index = static_cast<unsigned int>(chosen);
    zolSoundChannel& channel = soundChannels[index];
    if (steal) releaseWithRamp(index, ZOL_EVENT_STOLEN, ZOL_DECLICK_MS);
    // A host thread stopped the previous playback here and the mixer has not seen it yet.
    soundEnded(index, ZOL_EVENT_STOPPED);
    channel.sound = sound;
    channel.priority = sound->priorityLevel;
    channel.playback.store(nextPlaybackId(), relaxed);
    channel.sampleData.store(sound->sampleData, relaxed);
    channel.baseRate.store(sound->baseRate, relaxed);
    channel.playFrequency.store(sound->playFrequency, relaxed);
    channel.rateChanged.store(true, relaxed);
    channel.cursor.store(0, relaxed);
    channel.playSpeed.store(sound->playSpeed, relaxed);
    channel.end.store(sound->frameCount << 8, relaxed);
    // Checked again here: a host thread may set the region while this reads it.
    const bool region = sound->loopStartFrame < sound->loopEndFrame && sound->loopEndFrame <= sound->frameCount;
    channel.loopStart.store(region ? sound->loopStartFrame << 8 : 0, relaxed);
    channel.loopEnd.store(region ? sound->loopEndFrame << 8 : 0, relaxed);
    channel.looping.store(sound->looping, relaxed);
    channel.panPosition.store(sound->panPosition, relaxed);
    channel.is8Bit.store(sound->is8Bit, relaxed);
    channel.isStereo.store(sound->isStereo, relaxed);
    channel.ramping.store(false, relaxed);
    channel.stopReason = ZOL_EVENT_STOPPED;
    channel.applyVolume(startVolume, volumeSoundsLevel.load(relaxed));
    channel.play((flags & ZOL_PLAY_PAUSED) != 0);
    noteSoundStarted(index);
    driver->leaveCriticalSection();
    return static_cast<int>(musicChannelCount + index);
}

void zolSpeaker::stopSounds() {
    if (opened)
        zolStopPool(driver, soundChannels, soundChannelCount,
                    [this](unsigned int i, unsigned int reason) {
                        soundEnded(i, reason);
                        soundChannels[i].markStopped();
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
    if (!opened || !soundTailsStarted.load(relaxed)) return zolCountPlaying(soundChannels, soundChannelCount, playsSound);
    // The mixer stops a fade-out under the lock: counting under it orders its last read of the
    // samples before the host's unload.
    driver->enterCriticalSection();
    const unsigned int playing = zolCountPlaying(soundChannels, soundVoiceCount(), playsSound);
    driver->leaveCriticalSection();
    return playing;
}

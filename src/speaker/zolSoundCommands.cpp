#include "zolSpeaker.hpp"

#include "zolSound.hpp"
#include "zolSoundChannel.hpp"
#include "speaker/zolPoolOperations.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr int noLimit = -1;
} // namespace

void zolSpeaker::noteSoundStarted(unsigned int index) { soundStarted[index / 64] |= 1ull << (index % 64); }

int zolSpeaker::playSound(zolSound* sound, unsigned int flags) {
    return playSoundOn(sound, flags, sound ? sound->volumeLevel : 0);
}

int zolSpeaker::playSoundFadeIn(zolSound* sound, unsigned int flags, unsigned int) {
    return playSoundOn(sound, flags, 1);
}

int zolSpeaker::playSoundOn(zolSound* sound, unsigned int flags, unsigned int startVolume) {
    if (!opened || !sound || !sound->sampleData) return ZOL_ERROR_REFUSED;
    driver->enterCriticalSection();
    const int maxPlaybacks = sound->maxPlaybacks;
    unsigned int index = 0;
    bool found = false;
    if (flags & ZOL_PLAY_ANY_CHANNEL) {
        // Without a limit the lowest free channel; with one, the highest free channel
        // while fewer than the limit play this sound's data.
        int count = 0;
        for (unsigned int i = 0; i < soundChannelCount; ++i) {
            if (soundChannels[i].isFree()) {
                index = i;
                found = true;
                if (maxPlaybacks == noLimit) break;
            } else if (soundChannels[i].sampleData.load(relaxed) == sound->sampleData) {
                ++count;
            }
        }
        if (maxPlaybacks != noLimit && count >= maxPlaybacks) found = false;
    } else {
        index = flags & ZOL_PLAY_CHANNEL_MASK;
        found = index < soundChannelCount && soundChannels[index].isFree();
        if (found && maxPlaybacks != noLimit) {
            // An explicit channel counts every busy sound channel against the limit.
            int busy = 0;
            for (unsigned int i = 0; i < soundChannelCount && found; ++i) {
                if (!soundChannels[i].isFree() && ++busy >= maxPlaybacks) found = false;
            }
        }
    }
    if (!found) {
        driver->leaveCriticalSection();
        return ZOL_ERROR_REFUSED;
    }

    zolSoundChannel& channel = soundChannels[index];
    channel.sampleData.store(sound->sampleData, relaxed);
    channel.baseRate.store(sound->baseRate, relaxed);
    channel.playFrequency.store(sound->playFrequency, relaxed);
    channel.rateChanged.store(true, relaxed);
    channel.cursor.store(0, relaxed);
    channel.playSpeed.store(sound->playSpeed, relaxed);
    channel.end.store(sound->frameCount << 8, relaxed);
    channel.looping.store(sound->looping, relaxed);
    channel.panPosition.store(sound->panPosition, relaxed);
    channel.is8Bit.store(sound->is8Bit, relaxed);
    channel.isStereo.store(sound->isStereo, relaxed);
    channel.volume(startVolume);
    channel.play((flags & ZOL_PLAY_PAUSED) != 0);
    noteSoundStarted(index);
    driver->leaveCriticalSection();
    return static_cast<int>(musicChannelCount + index);
}

void zolSpeaker::stopSounds() {
    if (opened) zolApplyToPool(driver, soundChannels, soundChannelCount, &zolChannel::stop);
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
    unsigned int count = 0;
    for (unsigned int i = 0; i < soundChannelCount; ++i) {
        const zolSoundChannel& channel = soundChannels[i];
        if (channel.playing() && channel.sampleData.load(relaxed) == sound->sampleData) ++count;
    }
    return count;
}

// Voice stealing and stops with a ramp: a playback that leaves its channel at once finishes
// as a short fade-out on the channel's hidden twin, so the channel is free without a click.
#include "zolSpeaker.hpp"

#include "speaker/zolMixer.hpp"
#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolRampSteps.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolSound.hpp"
#include "zolSoundChannel.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
} // namespace

int zolSpeakerState::chooseStolenChannel(const zolSound& sound) const {
    const zolSpeaker& s = speaker;
    // Over its own limit a sound gives up its own oldest playback; otherwise the channel of the
    // lowest priority not above its own, the oldest among equals.
    int holding = 0;
    for (unsigned int i = 0; i < s.soundChannelCount; ++i)
        if (!s.soundChannels[i].isFree() && s.soundChannels[i].sampleData.load(relaxed) == sound.sampleData) ++holding;
    const bool ownLimit = sound.maxPlaybacks != zolNoPlaybackLimit && holding >= sound.maxPlaybacks;
    int chosen = -1;
    unsigned int chosenPriority = 0;
    unsigned int chosenAge = 0;
    for (unsigned int i = 0; i < s.soundChannelCount; ++i) {
        const zolSoundChannel& channel = s.soundChannels[i];
        if (channel.isFree()) continue;
        const bool candidate = ownLimit ? channel.sampleData.load(relaxed) == sound.sampleData
                                        : channel.priority <= sound.priorityLevel;
        if (!candidate) continue;
        const unsigned int priority = ownLimit ? 0 : channel.priority;
        // Ids count up, so the distance from the last one given is the age, across a wrap too.
        const unsigned int age = lastPlaybackId - channel.playback.load(relaxed);
        if (chosen < 0 || priority < chosenPriority || (priority == chosenPriority && age > chosenAge)) {
            chosen = static_cast<int>(i);
            chosenPriority = priority;
            chosenAge = age;
        }
    }
    return chosen;
}

void zolSpeakerState::releaseWithRamp(unsigned int index, unsigned int reason, unsigned int ms) {
    zolSpeaker& s = speaker;
    zolSoundChannel& channel = s.soundChannels[index];
    const unsigned int frames = zolRampFrames(ms, s.outputRate);
    if (channel.playing() && frames > 0) {
        // The twin goes on from where the channel is, then fades to silence and stops.
        zolSoundChannel& twin = s.soundChannels[s.soundChannelCount + index];
        twin = channel;
        twin.space->copy(*channel.space);
        // A still virtual voice's cursor is where the mixer left it, not where it is.
        const zolVoiceMotion* const motion = virtualVoices.stillMotion(index, channel.playback.load(relaxed));
        if (motion) zolMixer::storeMotion(twin, *motion, virtualVoices.positionNow(*motion));
        twin.runRamp(zolVolumeRamp{channel.volumeLevel.load(relaxed), 0, frames, 0, reason, 0});
        noteSoundStarted(s.soundChannelCount + index);
        soundTailsStarted.store(true, relaxed);
    }
    soundEnded(index, reason);
    channel.markStopped();
}

void zolSpeaker::stopSounds(unsigned int rampMs) {
    if (!opened) return;
    driver->enterCriticalSection();
    for (unsigned int i = 0; i < soundChannelCount; ++i) {
        if (soundChannels[i].isFree())
            state->soundEnded(i, soundChannels[i].stopReason); // stopped by its host since the mixer last looked
        else
            state->releaseWithRamp(i, ZOL_EVENT_GROUP_STOPPED, rampMs);
    }
    driver->leaveCriticalSection();
}

// Fading channels: the mixer moves their level one unit at a time at the frames where the
// linear ramp steps, and renders the frames between two steps as one run of one gain.
#include "speaker/zolMixer.hpp"
#include "speaker/zolRampSteps.hpp"
#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

void zolMixer::boundRamp(const zolSpeaker& speaker, const zolSoundChannel& channel, zolVoiceBlock& block) {
    const unsigned int target = channel.ramp.to;
    if (target <= channel.volumeLevel.load(relaxed)) return;
    zolVoiceBlock loudest;
    setGains(speaker, channel, (target * speaker.volumeSoundsLevel.load(relaxed)) >> 6, loudest);
    if (loudest.bound > block.bound) block.bound = loudest.bound;
}

unsigned int zolMixer::renderRampedVoice(zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block,
                                         const zolMixKernels& kernels, unsigned int quality, bool stereoOut,
                                         unsigned int frames, int32_t* left, int32_t* right) {
    zolVolumeRamp& ramp = channel.ramp;
    const auto render = [&](unsigned int first, unsigned int count) {
        return quality ? renderVoiceFine(channel, block, kernels, quality, stereoOut, count, left + first, right + first)
                       : renderVoice(channel, block, kernels, stereoOut, count, left + first, right + first);
    };
    unsigned int done = 0;
    while (done < frames) {
        if (ramp.done == ramp.frames) {
            // The target holds from this frame on; a fade that ends in a stop adds nothing to it.
            channel.ramping.store(false, relaxed);
            channel.applyVolume(ramp.to, speaker.volumeSoundsLevel.load(relaxed));
            if (ramp.endReason) {
                channel.markStopped();
                return ramp.endReason;
            }
            setGains(speaker, channel, channel.mixVolume.load(relaxed), block);
            return render(done, frames - done) ? ZOL_EVENT_REACHED_END : 0;
        }
        // The divisions happen only where the level steps.
        if (ramp.done >= ramp.nextStep) {
            const unsigned int level = zolRampLevel(ramp);
            ramp.nextStep = ramp.done + zolRampSteady(ramp);
            if (level != channel.volumeLevel.load(relaxed)) {
                channel.applyVolume(level, speaker.volumeSoundsLevel.load(relaxed));
                setGains(speaker, channel, channel.mixVolume.load(relaxed), block);
            }
        }
        const unsigned int steady = ramp.nextStep - ramp.done;
        const unsigned int count = steady < frames - done ? steady : frames - done;
        if (render(done, count)) return ZOL_EVENT_REACHED_END;
        ramp.done += count;
        done += count;
    }
    return 0;
}

unsigned int zolMixer::stepSoundsRamp(zolSpeaker& speaker, unsigned int frames) {
    zolVolumeRamp& ramp = speaker.soundsRamp;
    if (ramp.done == ramp.frames) {
        speaker.soundsRamping.store(false, relaxed);
        speaker.applySoundsLevel(ramp.to);
        return frames;
    }
    if (ramp.done >= ramp.nextStep) {
        const unsigned int level = zolRampLevel(ramp);
        ramp.nextStep = ramp.done + zolRampSteady(ramp);
        if (level != speaker.volumeSoundsLevel.load(relaxed)) speaker.applySoundsLevel(level);
    }
    const unsigned int steady = ramp.nextStep - ramp.done;
    return steady < frames ? steady : frames;
}

void zolMixer::skipSoundsRamp(zolSpeaker& speaker, unsigned int frames) {
    if (!speaker.soundsRamping.load(relaxed)) return;
    const bool ended = zolRampSkip(speaker.soundsRamp, frames);
    speaker.applySoundsLevel(zolRampLevel(speaker.soundsRamp));
    if (ended) speaker.soundsRamping.store(false, relaxed);
}

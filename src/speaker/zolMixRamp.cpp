// Fading channels: the mixer moves their level one unit at a time at the frames where the
// linear ramp steps, and renders the frames between two steps as one run of one gain. The
// group fades run in zolMixer.cpp, once a sub-block.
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

zolEndReason zolMixer::renderRampedVoice(zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block,
                                         const zolMixKernels& kernels, unsigned int quality, bool stereoOut,
                                         unsigned int frames, int32_t* left, int32_t* right) {
    zolVolumeRamp& ramp = channel.ramp;
    const unsigned int group = speaker.volumeSoundsLevel.load(relaxed);
    unsigned int done = 0;
    for (zolRampPoint at = zolRampAdvance(ramp, 0); done < frames;) {
        if (at.ended()) {
            // The target holds from this frame on; a fade that ends in a stop adds nothing to it.
            channel.stopRamp();
            channel.applyVolume(ramp.to, group);
            if (ramp.endReason) {
                channel.markStopped();
                return ramp.endReason;
            }
            setGains(speaker, channel, channel.mixVolume.load(relaxed), block);
            return renderVoice(channel, block, kernels, quality, stereoOut, frames - done, left + done, right + done);
        }
        if (at.level != channel.volumeLevel.load(relaxed)) {
            channel.applyVolume(at.level, group);
            setGains(speaker, channel, channel.mixVolume.load(relaxed), block);
        }
        const unsigned int count = at.steady < frames - done ? at.steady : frames - done;
        const zolEndReason ended =
            renderVoice(channel, block, kernels, quality, stereoOut, count, left + done, right + done);
        if (ended) return ended;
        at = zolRampAdvance(ramp, count);
        done += count;
    }
    return 0;
}

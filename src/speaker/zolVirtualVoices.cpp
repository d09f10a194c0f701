// Choosing the audible voices of a block, the de-click ramps of those that join or leave them,
// and moving the others on in time.
#include "speaker/zolVirtualVoices.hpp"

#include <algorithm>
#include <new>
#include <string.h>

#include "speaker/zolMixer.hpp"
#include "speaker/zolRampSteps.hpp"
#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

// Louder first; among equals the higher priority, then the younger playback (stealing takes the
// oldest first), then the lower voice, so that the order is total.
bool moreAudible(const zolVoiceRank& a, const zolVoiceRank& b) {
    if (a.audibility != b.audibility) return a.audibility > b.audibility;
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.age != b.age) return a.age < b.age;
    return a.slot < b.slot;
}
} // namespace

bool zolVirtualVoices::allocate(unsigned int voiceCount, unsigned int outputRate) {
    voices = new (std::nothrow) zolVoiceAudibility[voiceCount]();
    ranks = new (std::nothrow) zolVoiceRank[voiceCount];
    skipped = new (std::nothrow) zolSoundChannel*[voiceCount];
    rampSums = new (std::nothrow) int32_t[2 * zolMixSubBlockFrames]();
    rampFrames = zolRampFrames(ZOL_DECLICK_MS, outputRate);
    return voices && ranks && skipped && rampSums;
}

void zolVirtualVoices::release() {
    delete[] voices;
    voices = nullptr;
    delete[] ranks;
    ranks = nullptr;
    delete[] skipped;
    skipped = nullptr;
    delete[] rampSums;
    rampSums = nullptr;
}

void zolVirtualVoices::addRamped(zolVoiceAudibility& voice, unsigned int frames, bool stereo, int32_t* left,
                                 int32_t* right) {
    int32_t* const ownLeft = rampSums;
    int32_t* const ownRight = rampSums + zolMixSubBlockFrames;
    const int64_t whole = rampFrames;
    unsigned int level = voice.level;
    for (unsigned int i = 0; i < frames; ++i) {
        if (voice.heard) level += level < rampFrames ? 1 : 0;
        else level -= level > 0 ? 1 : 0;
        left[i] += static_cast<int32_t>(ownLeft[i] * static_cast<int64_t>(level) / whole);
        if (stereo) right[i] += static_cast<int32_t>(ownRight[i] * static_cast<int64_t>(level) / whole);
    }
    voice.level = level;
    memset(ownLeft, 0, frames * sizeof(int32_t));
    if (stereo) memset(ownRight, 0, frames * sizeof(int32_t));
}

unsigned int zolMixer::chooseAudible(zolSpeaker& s, unsigned int playing, unsigned int& skippedCount) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    zolSoundChannel** const active = s.activeSoundChannels;
    const unsigned int limit = s.state->audibleLimit.load(relaxed);
    const auto indexOf = [&](const zolSoundChannel* channel) {
        return static_cast<unsigned int>(channel - s.soundChannels);
    };
    const bool everyone = limit == 0 || playing <= limit;
    if (!everyone) {
        for (unsigned int k = 0; k < playing; ++k) {
            const zolSoundChannel& channel = *active[k];
            // The gain the mixer applies holds the voice's and its group's volume, and a
            // positioned voice's distance and cone gain.
            const uint32_t audibility = audibilityOf(s, channel);
            virtuals.ranks[k] = {audibility, channel.priority, s.state->lastPlaybackId - channel.playback.load(relaxed),
                                 k};
        }
        std::nth_element(virtuals.ranks, virtuals.ranks + limit, virtuals.ranks + playing, moreAudible);
        for (unsigned int k = 0; k < playing; ++k) virtuals.voices[indexOf(active[k])].chosen = false;
        for (unsigned int k = 0; k < limit; ++k) virtuals.voices[indexOf(active[virtuals.ranks[k].slot])].chosen = true;
    }
    // Hidden voices come last in the list: from the back, a twin that goes on with its channel's
    // playback takes over how much of it was heard before the channel's new playback is seen.
    const unsigned int poolSize = s.soundChannelCount;
    for (unsigned int k = playing; k-- > 0;) {
        const zolSoundChannel& channel = *active[k];
        const unsigned int index = indexOf(&channel);
        zolVoiceAudibility& voice = virtuals.voices[index];
        const bool chosen = everyone || voice.chosen;
        const unsigned int playback = channel.playback.load(relaxed);
        if (voice.playback != playback) {
            const zolVoiceAudibility* const from = index >= poolSize ? &virtuals.voices[index - poolSize] : nullptr;
            // A new playback starts as heard or not at once: nothing of it was heard before.
            voice.level = from && from->playback == playback ? from->level : (chosen ? virtuals.rampFrames : 0);
            voice.playback = playback;
        }
        voice.heard = chosen;
    }
    unsigned int mixed = 0;
    skippedCount = 0;
    for (unsigned int k = 0; k < playing; ++k) {
        zolSoundChannel* const channel = active[k];
        if (virtuals.voices[indexOf(channel)].silent()) virtuals.skipped[skippedCount++] = channel;
        else active[mixed++] = channel;
    }
    return mixed;
}

void zolMixer::advanceSkipped(zolSpeaker& s, unsigned int skippedCount, unsigned int frames, unsigned int quality) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    const zolMixKernels& kernels = zolMixKernelsInUse();
    int32_t* const left = virtuals.rampSums; // never written: nothing here is heard
    int32_t* const right = virtuals.rampSums + zolMixSubBlockFrames;
    for (unsigned int v = 0; v < skippedCount; ++v) {
        zolSoundChannel& channel = *virtuals.skipped[v];
        const unsigned int index = static_cast<unsigned int>(&channel - s.soundChannels);
        // The same steps as a mixed voice's, with nothing added: where a voice's position
        // wraps or ends does not depend on how its frames are split, so a 24.8 cursor takes the
        // whole block at once, and the quality mode's steps (up to 2^55) a sub-block at a time.
        const unsigned int most = quality ? zolMixSubBlockFrames : frames;
        for (unsigned int done = 0; done < frames;) {
            const unsigned int rest = frames - done;
            const unsigned int count = rest < most ? rest : most;
            zolVoiceBlock block{};
            block.heard = false;
            if (!prepareVoice(s, channel, block)) {
                if (channel.playState.load(relaxed) & zolChannel::stateStopped)
                    s.state->soundEnded(index, channel.stopReason);
                break;
            }
            const zolEndReason ended =
                channel.ramping.load(relaxed)
                    ? renderRampedVoice(s, channel, block, kernels, quality, false, count, left, right)
                    : renderVoice(channel, block, kernels, quality, false, count, left, right);
            if (ended) {
                s.state->soundEnded(index, ended);
                break;
            }
            done += count;
        }
        // Unheard, a positioned voice's gains need not glide: it comes back through the de-click ramp.
        if (isPlaced(s, channel)) {
            zolSpaceGlide& glide = s.state->spaceGlides[index];
            glide.glideTo(glide.target, 1, true);
        }
    }
}

// The speaker's mixer: collects the playing channels, then mixes sub-blocks channel by
// channel into 32-bit sums and stores them in the output format.
#include <string.h>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

#include "speaker/zolMixer.hpp"
#include "speaker/zolRampSteps.hpp"
#include "zolMusicChannel.hpp"
#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr int64_t sumLimit = 0x7FFFFFFF;

inline unsigned int lowestBit(unsigned long long bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward64(&index, bits);
    return static_cast<unsigned int>(index);
#else
    return static_cast<unsigned int>(__builtin_ctzll(bits));
#endif
}

// Calls visit(index) for each bit set in the first count bits of a started-channel bitmap, from
// a copy of each word, so that visit may clear bits as it reports a channel's end.
template <class Visit>
void forEachStarted(const unsigned long long* started, unsigned int count, Visit visit) {
    const unsigned int words = (count + 63) / 64;
    for (unsigned int w = 0; w < words; ++w) {
        unsigned long long bits = started[w];
        while (bits) {
            visit(w * 64 + lowestBit(bits));
            bits &= bits - 1;
        }
    }
}

// Sums that could outgrow 32 bits move into 64-bit ones; exact either way.
struct WideSums {
    bool used = false;
    int64_t left[zolMixSubBlockFrames];
    int64_t right[zolMixSubBlockFrames];

    void absorb(int32_t* narrowLeft, int32_t* narrowRight, unsigned int frames, bool stereo) {
        if (!used) {
            memset(left, 0, sizeof left);
            memset(right, 0, sizeof right);
            used = true;
        }
        for (unsigned int i = 0; i < frames; ++i) left[i] += narrowLeft[i];
        memset(narrowLeft, 0, frames * sizeof(int32_t));
        if (!stereo) return;
        for (unsigned int i = 0; i < frames; ++i) right[i] += narrowRight[i];
        memset(narrowRight, 0, frames * sizeof(int32_t));
    }
};
} // namespace

unsigned int zolMixer::collectSounds(zolSpeaker& s) {
    // Only channels started since the mixer last saw them stopped are looked at, so idle
    // channels cost one bit each.
    unsigned int playing = 0;
    forEachStarted(s.soundStarted, s.soundVoiceCount(), [&](unsigned int index) {
        zolSoundChannel& channel = s.soundChannels[index];
        const unsigned char state = channel.playState.load(relaxed);
        if (state & zolChannel::stateStopped)
            s.soundEnded(index, ZOL_EVENT_STOPPED); // by the host, without the lock
        else if (state == 0)
            s.activeSoundChannels[playing++] = &channel;
    });
    return playing;
}

unsigned int zolMixer::collectReplays(zolSpeaker& s) {
    unsigned int playing = 0;
    for (unsigned int i = 0; i < s.musicChannelCount; ++i) {
        zolMusicChannel& channel = s.musicChannels[i];
        if (channel.replaying && channel.playState.load(relaxed) == 0) s.activeMusicChannels[playing++] = &channel;
    }
    return playing;
}

void zolMixer::advanceMusics(zolSpeaker& s, unsigned int frames) {
    forEachStarted(s.musicStarted, s.musicChannelCount, [&](unsigned int index) {
        zolMusicChannel& channel = s.musicChannels[index];
        const unsigned char state = channel.playState.load(relaxed);
        if (state & zolChannel::stateStopped) {
            s.musicEnded(index, ZOL_EVENT_STOPPED);
        } else if (state == 0 && channel.ramping.load(relaxed) && !channel.replaying) {
            // A channel that replays nothing is silent, so a block is its fade's step.
            const bool ended = zolRampSkip(channel.ramp, frames);
            channel.applyVolume(zolRampLevel(channel.ramp), s.volumeMusicsLevel.load(relaxed));
            if (ended) {
                channel.ramping.store(false, relaxed);
                if (channel.ramp.endReason) endMusic(s, index, channel.ramp.endReason);
            }
        }
    });
}

void zolMixer::skipMusicsRamp(zolSpeaker& s, unsigned int frames) {
    if (!s.musicsRamping.load(relaxed)) return;
    const bool ended = zolRampSkip(s.musicsRamp, frames);
    s.applyMusicsLevel(zolRampLevel(s.musicsRamp));
    if (ended) s.musicsRamping.store(false, relaxed);
}

void zolMixer::stepMusicsRamp(zolSpeaker& s, unsigned int frames) {
    unsigned int level;
    if (zolRampPiece(s.musicsRamp, frames, level)) s.musicsRamping.store(false, relaxed);
    if (level != s.volumeMusicsLevel.load(relaxed)) s.applyMusicsLevel(level);
}

bool zolMixer::stepMusicRamp(zolSpeaker& s, zolMusicChannel& channel, unsigned int frames) {
    unsigned int level;
    const bool ended = zolRampPiece(channel.ramp, frames, level);
    if (level != channel.volumeLevel.load(relaxed)) channel.applyVolume(level, s.volumeMusicsLevel.load(relaxed));
    if (!ended) return false;
    channel.ramping.store(false, relaxed);
    if (!channel.ramp.endReason) return false;
    endMusic(s, static_cast<unsigned int>(&channel - s.musicChannels), channel.ramp.endReason);
    return true;
}

void zolMixer::endMusic(zolSpeaker& s, unsigned int index, unsigned int reason) {
    s.musicChannels[index].markStopped();
    s.musicEnded(index, reason);
}

void zolSpeaker::updateModSFX(unsigned char* buffer, int byteCount) {
    const unsigned int frameBytes = (output16Bit ? 2u : 1u) << outputStereo;
    const unsigned int frames = byteCount > 0 ? static_cast<unsigned int>(byteCount) / frameBytes : 0;
    zolMixer::advanceMusics(*this, frames);
    const unsigned int playing = zolMixer::collectSounds(*this);
    const unsigned int replays = zolMixer::collectReplays(*this);
    // Only sound channels and music channels that replay their song add to the output.
    if (playing == 0 && replays == 0) {
        if (byteCount > 0) memset(buffer, output16Bit ? 0 : 128, static_cast<size_t>(byteCount));
        zolMixer::skipSoundsRamp(*this, frames);
        zolMixer::skipMusicsRamp(*this, frames);
        return;
    }
    const bool stereo = outputStereo != 0;
    const zolMixKernels& kernels = zolMixKernelsInUse();
    const zolStoreFn store = kernels.store[output16Bit][outputStereo];
    const unsigned int quality = qualityFlags.load(relaxed);

    int32_t* const left = mixSums;
    int32_t* const right = mixSums + zolMixSubBlockFrames;
    WideSums wide;
    unsigned int count = 0;
    for (unsigned int first = 0; first < frames; first += count) {
        count = frames - first < zolMixSubBlockFrames ? frames - first : zolMixSubBlockFrames;
        // A group fade ends the sub-block where its level steps.
        if (soundsRamping.load(relaxed)) count = zolMixer::stepSoundsRamp(*this, count);
        wide.used = false;
        int64_t headroom = sumLimit;
        for (unsigned int c = 0; c < playing; ++c) {
            zolSoundChannel& channel = *activeSoundChannels[c];
            zolVoiceBlock block;
            if (!zolMixer::prepareVoice(*this, channel, block)) {
                // A host thread stopped it during this block.
                if (channel.playState.load(relaxed) & zolChannel::stateStopped)
                    soundEnded(static_cast<unsigned int>(&channel - soundChannels), ZOL_EVENT_STOPPED);
                continue;
            }
            const bool fading = channel.ramping.load(relaxed);
            if (fading) zolMixer::boundRamp(*this, channel, block);
            if (block.bound > headroom) {
                wide.absorb(left, right, count, stereo);
                headroom = sumLimit;
            }
            headroom -= block.bound;
            const unsigned int ended =
                fading ? zolMixer::renderRampedVoice(*this, channel, block, kernels, quality, stereo, count, left, right)
                : (quality ? zolMixer::renderVoiceFine(channel, block, kernels, quality, stereo, count, left, right)
                           : zolMixer::renderVoice(channel, block, kernels, stereo, count, left, right))
                    ? ZOL_EVENT_REACHED_END
                    : 0;
            if (ended) soundEnded(static_cast<unsigned int>(&channel - soundChannels), ended);
        }
        // Replayed songs take their fades' levels once a sub-block.
        if (musicsRamping.load(relaxed)) {
            if (replays == 0) zolMixer::skipMusicsRamp(*this, count);
            else zolMixer::stepMusicsRamp(*this, count);
        }
        for (unsigned int c = 0; c < replays; ++c) {
            zolMusicChannel& channel = *activeMusicChannels[c];
            // Paused or stopped by a host thread during this block.
            if (channel.playState.load(relaxed) != 0) continue;
            if (channel.ramping.load(relaxed) && zolMixer::stepMusicRamp(*this, channel, count)) continue;
            const uint32_t bound = zolMixer::replayBound(channel);
            if (bound > headroom) {
                wide.absorb(left, right, count, stereo);
                headroom = sumLimit;
            }
            headroom -= bound;
            if (zolMixer::renderReplay(channel, kernels, stereo, count, left, right))
                zolMixer::endMusic(*this, static_cast<unsigned int>(&channel - musicChannels), ZOL_EVENT_REACHED_END);
        }
        if (soundsRamping.load(relaxed)) soundsRamp.done += count;
        unsigned char* out = buffer + static_cast<size_t>(first) * frameBytes;
        if (wide.used) {
            wide.absorb(left, right, count, stereo);
            zolStoreWide(wide.left, wide.right, count, output16Bit != 0, stereo, out);
        } else {
            store(left, right, count, out);
        }
    }
}

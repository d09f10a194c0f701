// The speaker's mixer: collects the playing channels, then mixes sub-blocks channel by
// channel into 32-bit sums and stores them in the output format.
#include <string.h>

#include "speaker/zolMixer.hpp"
#include "speaker/zolRampSteps.hpp"
#include "zolMusicChannel.hpp"
#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr int64_t sumLimit = 0x7FFFFFFF;

// Calls visit(index) for each bit set in the first count bits of a channel bitmap and clear
// in skip's (when given), from a copy of each word, so that visit may clear bits.
template <class Visit>
void forEachBit(const unsigned long long* started, unsigned int count, Visit visit,
                const std::atomic<unsigned long long>* skip = nullptr) {
    const unsigned int words = (count + 63) / 64;
    for (unsigned int w = 0; w < words; ++w) {
        unsigned long long bits = started[w];
        if (skip) bits &= ~skip[w].load(relaxed);
        while (bits) {
            visit(w * 64 + zolLowestBit(bits));
            bits &= bits - 1;
        }
    }
}

// How many voices ahead of the one it mixes the mixer starts the loads of a voice's lines: at
// 512 and 1,024 drifting voices 8 ahead took the cost per voice-frame from about 0.6 ns to
// 0.25 ns (2 and 4 ahead gave less), and changed nothing measurable at 128. Mixing a span at
// a time, the whole span of the voice 8 ahead (16 ahead alike, 2 and 4 no better).
constexpr unsigned int prefetchAhead = 8;
// Below this many voices the hardware prefetchers keep up, and the hints only cost their own
// loads of each voice's fields (at 128 voices a span at a time, the same or slower with them).
constexpr unsigned int prefetchFrom = 256;

// An address, not a pointer into the data: the line may lie past its end.
inline void prefetchLine(uintptr_t address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(reinterpret_cast<const void*>(address));
#elif defined(_M_X64)
    _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

// The sums of frames [first, first + count) of a span: each voice reserves the most it can add
// to one frame, and before they could outgrow 32 bits the 32-bit sums of those frames move into
// the 64-bit ones (exact either way).
struct Headroom {
    zolMixSums& sums;
    unsigned int first;
    unsigned int count;
    bool stereo;
    int64_t left;

    void reserve(uint32_t bound) {
        if (bound > left) {
            sums.absorb(first, count, stereo);
            left = sumLimit;
        }
        left -= bound;
    }
};
} // namespace

void zolMixSums::absorb(unsigned int first, unsigned int count, bool stereo) {
    if (!wide) {
        memset(wideLeft, 0, frames * sizeof(int64_t));
        if (stereo) memset(wideRight, 0, frames * sizeof(int64_t));
        wide = true;
    }
    for (unsigned int i = first; i < first + count; ++i) wideLeft[i] += left[i];
    memset(left + first, 0, count * sizeof(int32_t));
    if (!stereo) return;
    for (unsigned int i = first; i < first + count; ++i) wideRight[i] += right[i];
    memset(right + first, 0, count * sizeof(int32_t));
}

// With hundreds of voices each visit of a voice would wait for source lines that no hardware
// prefetcher follows (it tracks a few dozen streams). A hint only: it reads nothing, and a line
// past the data (a loop that wraps, a sound that ends) costs nothing.
void zolMixer::prefetchVoice(const zolSoundChannel& channel, unsigned int frames) {
    const uintptr_t data = reinterpret_cast<uintptr_t>(channel.sampleData.load(relaxed));
    if (!data) return;
    const unsigned int shift = (channel.is8Bit.load(relaxed) ? 0 : 1) + (channel.isStereo.load(relaxed) ? 1 : 0);
    const uintptr_t first = data + (static_cast<uintptr_t>(channel.cursor.load(relaxed) >> 8) << shift);
    uintptr_t bytes = (static_cast<uintptr_t>(frames) * channel.step >> 8) << shift;
    if (bytes > 4096) bytes = 4096; // a fast voice: its first lines, the rest follows as a stream
    for (uintptr_t at = 0; at <= bytes + 63; at += 64) prefetchLine(first + at);
}

unsigned int zolMixer::collectSounds(zolSpeaker& s) {
    // Only voices started since the mixer last found them stopped are looked at, so idle
    // channels cost one bit each, and a word of them with none started one bit of the summary;
    // still virtual voices are looked at when they are steered.
    unsigned long long* const watched = s.state->soundWatched;
    unsigned long long* const summary = s.state->soundWatchedWords;
    const std::atomic<unsigned long long>* const still =
        s.state->virtualVoices.stillCount ? s.state->virtualVoices.still : nullptr;
    const unsigned int words = (s.state->soundVoiceCount() + 63) / 64;
    unsigned int playing = 0;
    forEachBit(summary, words, [&](unsigned int w) {
        forEachBit(watched + w, 64, [&](unsigned int bit) {
            const unsigned int index = w * 64 + bit;
            zolSoundChannel& channel = s.soundChannels[index];
            const unsigned char state = channel.playState.load(relaxed);
            if (state & zolChannel::stateStopped) {
                s.state->soundEnded(index, channel.stopReason); // by the host, without the lock
                watched[w] &= ~(1ull << bit);
            } else if (state == 0) {
                s.activeSoundChannels[playing++] = &channel;
            }
        }, still ? still + w : nullptr);
        if (watched[w] == 0) summary[w / 64] &= ~(1ull << (w % 64));
    });
    return playing;
}

unsigned int zolMixer::collectReplays(zolSpeaker& s) {
    unsigned int playing = 0;
    for (unsigned int i = 0; i < s.musicChannelCount; ++i) {
        zolMusicChannel& channel = s.musicChannels[i];
        const bool sounding = channel.replaying || channel.stream.load(relaxed);
        if (sounding && channel.playState.load(relaxed) == 0) s.activeMusicChannels[playing++] = &channel;
    }
    return playing;
}

void zolMixer::advanceMusics(zolSpeaker& s, unsigned int frames) {
    forEachBit(s.state->musicEndPending, s.musicChannelCount, [&](unsigned int index) {
        zolMusicChannel& channel = s.musicChannels[index];
        const unsigned char state = channel.playState.load(relaxed);
        if (state & zolChannel::stateStopped) {
            s.state->musicEnded(index, channel.stopReason);
        } else if (state == 0 && channel.ramping.load(relaxed) && !channel.replaying && !channel.stream.load(relaxed)) {
            // A channel that replays nothing is silent, so a block is its fade's step.
            const zolRampPoint at = zolRampAdvance(channel.ramp, frames);
            channel.applyVolume(at.level, s.volumeMusicsLevel.load(relaxed));
            if (at.ended()) {
                channel.stopRamp();
                if (channel.ramp.endReason) endMusic(s, index, channel.ramp.endReason);
            }
        }
    });
}

void zolMixer::skipGroupFade(zolSpeaker& s, zolGroup group, unsigned int frames) {
    zolGroupFade& fade = s.state->fade(group);
    if (!fade.active()) return;
    const zolRampPoint at = zolRampAdvance(fade.ramp, frames);
    s.state->applyLevel(group, at.level);
    if (at.ended()) fade.stop();
}

unsigned int zolMixer::stepGroupFade(zolSpeaker& s, zolGroup group, unsigned int frames, bool splits) {
    zolGroupFade& fade = s.state->fade(group);
    const zolRampPoint at = zolRampAdvance(fade.ramp, 0);
    if (at.ended()) fade.stop();
    if (at.level != s.state->level(group)) s.state->applyLevel(group, at.level);
    const unsigned int count = splits && !at.ended() && at.steady < frames ? at.steady : frames;
    zolRampAdvance(fade.ramp, count);
    return count;
}

zolEndReason zolMixer::stepMusicRamp(zolSpeaker& s, zolMusicChannel& channel, unsigned int frames) {
    const zolRampPoint at = zolRampAdvance(channel.ramp, 0);
    if (at.level != channel.volumeLevel.load(relaxed)) channel.applyVolume(at.level, s.volumeMusicsLevel.load(relaxed));
    if (!at.ended()) {
        zolRampAdvance(channel.ramp, frames);
        return 0;
    }
    channel.stopRamp();
    return channel.ramp.endReason;
}

void zolMixer::endMusic(zolSpeaker& s, unsigned int index, zolEndReason reason) {
    s.musicChannels[index].markStopped();
    s.state->musicEnded(index, reason);
}

zolMixSums zolMixer::spanSums(zolSpeaker& s, unsigned int frames) {
    zolMixSums sums;
    sums.left = s.state->mixSums;
    sums.right = s.state->mixSums + zolMixSpanFrames;
    sums.wideLeft = s.state->wideSums;
    sums.wideRight = s.state->wideSums + zolMixSpanFrames;
    sums.frames = frames;
    return sums;
}

unsigned int zolMixer::mixSubBlock(zolSpeaker& s, const zolMixBlockSetup& setup, unsigned char* buffer,
                                   unsigned int first, unsigned int count) {
    // The steps of a sub-block, in this order:
    // 1. the sound group's fade takes its level, and ends the sub-block early where it steps;
    // 2. each sound voice adds into the 32-bit sums, which move into 64-bit ones before a
    //    voice could outgrow what headroom is left;
    // 3. the music group's fade steps, once a sub-block;
    // 4. each replayed song or stream steps its own fade and adds into the same sums;
    //    a voice of 2 or 4 sent to a bus adds through sums of its own, into the master's and
    //    the bus's input;
    // 5. the buses run their effects over what was sent to them and add into the sums;
    // 6. the limiter, when on, brings the sums within full scale;
    // 7. the sums are stored in the output format, and cleared for the next sub-block.
    // mixSpan takes step 2 over a whole span first, then steps 3 to 7 (finishSubBlock) for each
    // of its sub-blocks, reporting the voices' ends where their sub-block would have.
    if (s.state->soundsFade.active()) count = stepGroupFade(s, zolGroup::sounds, count, true);

    zolMixSums sums = spanSums(s, count);
    Headroom headroom{sums, 0, count, setup.stereo, sumLimit};
    int32_t* const left = sums.left;
    int32_t* const right = sums.right;

    zolVirtualVoices& virtuals = s.state->virtualVoices;
    zolBuses& buses = s.state->buses;
    const unsigned int prefetched = setup.sounds >= prefetchFrom ? setup.sounds : 0;
    for (unsigned int c = 0; c < prefetchAhead && c < prefetched; ++c)
        prefetchVoice(*s.activeSoundChannels[c], count);
    for (unsigned int c = 0; c < setup.sounds; ++c) {
        if (c + prefetchAhead < prefetched) prefetchVoice(*s.activeSoundChannels[c + prefetchAhead], count);
        zolSoundChannel& channel = *s.activeSoundChannels[c];
        const unsigned int index = static_cast<unsigned int>(&channel - s.soundChannels);
        zolVoiceBlock block;
        if (!prepareVoice(s, channel, block)) {
            // A host thread stopped it during this block.
            if (channel.playState.load(relaxed) & zolChannel::stateStopped)
                s.state->soundEnded(index, channel.stopReason);
            virtuals.rechoose = true;
            continue;
        }
        const bool fading = channel.ramping.load(relaxed);
        if (fading) boundRamp(s, channel, block);
        headroom.reserve(block.bound);
        const zolMixKernels& kernels = *setup.kernels;
        // A voice sent to a bus renders into sums of its own, then goes to the bus and the
        // master; one that joins or leaves the audible ones, into sums of its own before that.
        zolBusRoute route;
        const bool plain = setup.plainVoices;
        const bool routed = !plain && buses.count && buses.routeOf(channel, route);
        int32_t* const ownLeft = routed ? buses.voiceSums : left;
        int32_t* const ownRight = routed ? buses.voiceSums + zolMixSubBlockFrames : right;
        zolVoiceAudibility& heard = virtuals.voices[index];
        const bool ramped = !plain && !heard.full(virtuals.rampFrames);
        int32_t* const voiceLeft = ramped ? virtuals.rampSums : ownLeft;
        int32_t* const voiceRight = ramped ? virtuals.rampSums + zolMixSubBlockFrames : ownRight;
        // A positioned voice renders mono into sums of its own, then spreads them over the sides.
        const bool placed = !plain && isPlaced(s, channel);
        int32_t* const renderLeft = placed ? s.state->spaceSums : voiceLeft;
        const bool renderStereo = setup.stereo && !placed;
        const zolEndReason ended =
            fading ? renderRampedVoice(s, channel, block, kernels, setup.quality, renderStereo, count, renderLeft,
                                       voiceRight)
                   : renderVoice(channel, block, kernels, setup.quality, renderStereo, count, renderLeft, voiceRight);
        if (placed)
            addPlaced(kernels, s.state->spaceGlides[index], s.state->spaceSums, count, setup.stereo,
                      channel.isStereo.load(relaxed), voiceLeft, voiceRight);
        if (ramped) virtuals.addRamped(heard, count, setup.stereo, ownLeft, ownRight);
        if (routed) buses.addSend(route, block.bound, count, setup.stereo, left, right);
        if (ended) {
            s.state->soundEnded(index, ended);
            virtuals.rechoose = true; // a mixed voice leaves room for another
        }
    }
    finishSubBlock(s, setup, sums, headroom.left, buffer + static_cast<size_t>(first) * setup.frameBytes, 0, count);
    return count;
}

void zolMixer::finishSubBlock(zolSpeaker& s, const zolMixBlockSetup& setup, zolMixSums& sums, int64_t soundsLeft,
                              unsigned char* out, unsigned int first, unsigned int count) {
    Headroom headroom{sums, first, count, setup.stereo, soundsLeft};
    const auto reserve = [&](uint32_t bound) { headroom.reserve(bound); };
    int32_t* const left = sums.left + first;
    int32_t* const right = sums.right + first;
    zolBuses& buses = s.state->buses;

    if (s.state->musicsFade.active()) {
        if (setup.replays == 0) skipGroupFade(s, zolGroup::musics, count);
        else stepGroupFade(s, zolGroup::musics, count, false);
    }

    for (unsigned int c = 0; c < setup.replays; ++c) {
        zolMusicChannel& channel = *s.activeMusicChannels[c];
        const unsigned int index = static_cast<unsigned int>(&channel - s.musicChannels);
        // Paused or stopped by a host thread during this block.
        if (channel.playState.load(relaxed) != 0) continue;
        zolEndReason ended = channel.ramping.load(relaxed) ? stepMusicRamp(s, channel, count) : 0;
        zolBusRoute route;
        const bool routed = !ended && buses.count && buses.routeOf(channel, route);
        int32_t* const ownLeft = routed ? buses.voiceSums : left;
        int32_t* const ownRight = routed ? buses.voiceSums + zolMixSubBlockFrames : right;
        uint32_t bound = 0;
        if (!ended && channel.replaying) {
            bound = replayBound(channel, setup.quality);
            reserve(bound);
            ended = renderReplay(channel, *setup.kernels, setup.quality, setup.stereo, count, ownLeft, ownRight);
        } else if (!ended) {
            zolVoiceBlock block;
            prepareStream(s, channel, block);
            bound = block.bound;
            reserve(bound);
            ended = renderStream(channel, block, *setup.kernels, setup.quality, setup.stereo, count, ownLeft, ownRight);
        }
        if (routed) buses.addSend(route, bound, count, setup.stereo, left, right);
        if (ended) endMusic(s, index, ended);
    }
    if (buses.count) buses.mix(count, setup.stereo, left, right, reserve);

    const int32_t ceiling = setup.output16Bit ? 32767 << 7 : 127 << 15;
    if (sums.wide) {
        sums.absorb(first, count, setup.stereo);
        int64_t* const wideLeft = sums.wideLeft + first;
        int64_t* const wideRight = sums.wideRight + first;
        if (setup.limit) {
            s.state->limiter.process(wideLeft, wideRight, left, right, count, setup.stereo, ceiling);
            setup.store(left, right, count, out);
        } else {
            zolStoreWide(wideLeft, wideRight, count, setup.output16Bit, setup.stereo, out);
        }
    } else {
        if (setup.limit) s.state->limiter.process(left, right, left, right, count, setup.stereo, ceiling);
        setup.store(left, right, count, out);
    }
}

void zolMixer::mixSpan(zolSpeaker& s, const zolMixBlockSetup& setup, unsigned char* buffer, unsigned int first,
                       unsigned int frames) {
    zolMixSums sums = spanSums(s, frames);
    Headroom headroom{sums, 0, frames, setup.stereo, sumLimit};
    zolMixSpanEnd* const ends = s.state->spanEnds;
    unsigned int endCount = 0;
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    const zolMixKernels& kernels = *setup.kernels;
    // The quality mode's positions take at most a sub-block a call, and a fade steps within it:
    // such a voice renders a sub-block at a time, reading its settings at each as mixSubBlock does.
    const bool whole = setup.quality == 0;

    // Each voice's lines for the whole span: at 512 and 1,024 voices about twice as fast as its
    // first sub-block's alone.
    const unsigned int prefetched = setup.sounds >= prefetchFrom ? setup.sounds : 0;
    for (unsigned int c = 0; c < prefetchAhead && c < prefetched; ++c) prefetchVoice(*s.activeSoundChannels[c], frames);
    for (unsigned int c = 0; c < setup.sounds; ++c) {
        if (c + prefetchAhead < prefetched) prefetchVoice(*s.activeSoundChannels[c + prefetchAhead], frames);
        zolSoundChannel& channel = *s.activeSoundChannels[c];
        const unsigned int index = static_cast<unsigned int>(&channel - s.soundChannels);
        for (unsigned int done = 0; done < frames;) {
            zolVoiceBlock block;
            if (!prepareVoice(s, channel, block)) {
                // A host thread stopped it during this block.
                if (channel.playState.load(relaxed) & zolChannel::stateStopped)
                    ends[endCount++] = {index, channel.stopReason, done / zolMixSubBlockFrames};
                virtuals.rechoose = true;
                break;
            }
            const bool fading = channel.ramping.load(relaxed);
            if (fading) boundRamp(s, channel, block);
            headroom.reserve(block.bound);
            const unsigned int rest = frames - done;
            const unsigned int count = whole && !fading ? rest : rest < zolMixSubBlockFrames ? rest : zolMixSubBlockFrames;
            unsigned int played = count;
            const zolEndReason ended =
                fading ? renderRampedVoice(s, channel, block, kernels, setup.quality, setup.stereo, count,
                                           sums.left + done, sums.right + done)
                       : renderVoice(channel, block, kernels, setup.quality, setup.stereo, count, sums.left + done,
                                     sums.right + done, &played);
            if (ended) {
                // A fade's end is found at the start of its piece, as the sub-block found it.
                ends[endCount++] = {index, ended, (fading ? done : done + played) / zolMixSubBlockFrames};
                virtuals.rechoose = true; // a mixed voice leaves room for another
                break;
            }
            done += count;
        }
    }

    for (unsigned int at = 0; at < frames; at += zolMixSubBlockFrames) {
        const unsigned int subBlock = at / zolMixSubBlockFrames;
        for (unsigned int e = 0; e < endCount; ++e)
            if (ends[e].subBlock == subBlock) s.state->soundEnded(ends[e].voice, ends[e].reason);
        const unsigned int rest = frames - at;
        finishSubBlock(s, setup, sums, headroom.left,
                       buffer + static_cast<size_t>(first + at) * setup.frameBytes, at,
                       rest < zolMixSubBlockFrames ? rest : zolMixSubBlockFrames);
    }
}

void zolMixer::mixBlock(zolSpeaker& s, unsigned char* buffer, int byteCount) {
    zolMixBlockSetup setup;
    setup.output16Bit = s.output16Bit != 0;
    setup.stereo = s.outputStereo != 0;
    setup.frameBytes = (setup.output16Bit ? 2u : 1u) << s.outputStereo;
    const unsigned int frames = byteCount > 0 ? static_cast<unsigned int>(byteCount) / setup.frameBytes : 0;
    s.state->reportDeviceMove();
    advanceMusics(s, frames);
    setup.quality = s.state->qualityFlags.load(relaxed);
    beginVirtualBlock(s, setup.quality);
    const unsigned int playing = collectSounds(s);
    setup.replays = collectReplays(s);
    const bool limit = s.state->limiterOn.load(relaxed);
    if (limit != s.state->limiterInUse) {
        s.state->limiterInUse = limit;
        s.state->limiter.reset();
    }
    setup.limit = limit;
    // Only sound channels and music channels that replay their song or a stream add to the
    // output, and buses whose tails still sound, and what the limiter still holds back.
    if (playing == 0 && setup.replays == 0 && s.state->virtualVoices.stillCount == 0 && !s.state->buses.ringing() &&
        !(limit && s.state->limiter.holding())) {
        if (limit) s.state->limiter.reset(); // its gain recovers in the silence
        if (byteCount > 0) memset(buffer, setup.output16Bit ? 0 : 128, static_cast<size_t>(byteCount));
        skipGroupFade(s, zolGroup::sounds, frames);
        skipGroupFade(s, zolGroup::musics, frames);
        s.state->countSilence(frames);
        s.state->virtualVoices.clock += frames;
        return;
    }
    s.state->silentFrames = 0;
    setup.kernels = &zolMixKernelsInUse();
    setup.store = setup.kernels->store[s.output16Bit][s.outputStereo];
    placeVoices(s, playing, frames);
    unsigned int skipped = 0;
    bool anyRamped = false;
    setup.sounds = chooseAudible(s, playing, skipped, anyRamped);
    // Read once, as placeVoices did: a host that places a voice during the block is heard from the next.
    setup.plainVoices = !anyRamped && s.state->buses.count == 0 && !s.state->spaceInUse.load(relaxed);
    // Read once a block: a group fade started during it is heard from the next.
    const bool spans = setup.plainVoices && !s.state->soundsFade.active();
    for (unsigned int first = 0; first < frames;) {
        const unsigned int rest = frames - first;
        if (spans) {
            const unsigned int span = rest < zolMixSpanFrames ? rest : zolMixSpanFrames;
            mixSpan(s, setup, buffer, first, span);
            first += span;
        } else {
            first += mixSubBlock(s, setup, buffer, first, rest < zolMixSubBlockFrames ? rest : zolMixSubBlockFrames);
        }
    }
    advanceSkipped(s, skipped, frames, setup.quality);
}

void zolSpeaker::updateModSFX(unsigned char* buffer, int byteCount) { zolMixer::mixBlock(*this, buffer, byteCount); }

// Choosing the audible voices of a block, the de-click ramps of those that join or leave them,
// and moving the others on in time: visited while something about them changes, still after.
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
constexpr uint32_t noSlot = ~0u;

// Louder first; among equals the higher priority, then the younger playback (stealing takes the
// oldest first), then the lower voice, so that the order is total.
bool moreAudible(const zolVoiceRank& a, const zolVoiceRank& b) {
    if (a.audibility != b.audibility) return a.audibility > b.audibility;
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.age != b.age) return a.age < b.age;
    return a.voice < b.voice;
}

// a x b modulo m, for b < m <= 2^57, without a 128-bit product.
uint64_t mulMod(uint64_t a, uint64_t b, uint64_t m) {
    if (b == 0 || a <= ~0ull / b) return a * b % m;
    a %= m;
    uint64_t r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        r = (r << 1) % m;
        if (a >> bit & 1) r = (r + b) % m;
    }
    return r;
}

unsigned long long bitOf(unsigned int voice) { return 1ull << (voice % 64); }
} // namespace

uint64_t zolVoiceMotion::after(uint64_t frames) const {
    // The render loop: at the top a cursor at or past the end wraps back by the loop once,
    // then the frames up to the one that reaches the end go by.
    uint64_t p = position;
    if (frames == 0) return p;
    if (p >= end) {
        p -= loopLength;
        if (p >= end || step == 0) return p;
    }
    if (step == 0) return p;
    const uint64_t toEnd = (end - p + step - 1) / step;
    if (frames < toEnd) return p + frames * step;
    const uint64_t reached = p + toEnd * step;
    if (loopLength == 0) return reached;
    // Wrapped each time it reached the end, a step at most past it, so it stays within
    // [start + step, end + step) and only its phase within the loop moves.
    const uint64_t start = end - loopLength;
    const uint64_t phase = ((reached - start - step) % loopLength + mulMod(frames - toEnd, step, loopLength)) % loopLength;
    return start + step + phase;
}

uint64_t zolVoiceMotion::framesToEnd() const {
    uint64_t p = position;
    if (p >= end) {
        if (p - loopLength >= end) return 0;
        p -= loopLength;
    }
    // A loop no longer than a step is never kept, so a looping voice reaches no end.
    if (step == 0 || loopLength != 0) return never;
    return (end - p + step - 1) / step;
}

uint64_t zolVoiceMotion::endPosition() const {
    const uint64_t p = after(framesToEnd());
    return p >= end ? p - loopLength : p;
}

bool zolVirtualVoices::allocate(unsigned int count, unsigned int outputRate) {
    const unsigned int words = (count + 63) / 64;
    voiceCount = count;
    voices = new (std::nothrow) zolVoiceAudibility[count]();
    keys = new (std::nothrow) zolVoiceKey[count]();
    ranks = new (std::nothrow) zolVoiceRank[count];
    skipped = new (std::nothrow) zolSoundChannel*[count];
    due = new (std::nothrow) uint32_t[count];
    rampSums = new (std::nothrow) int32_t[2 * zolMixSubBlockFrames]();
    still = new (std::nothrow) std::atomic<unsigned long long>[words]();
    motions = new (std::nothrow) zolVoiceMotion[count]();
    endHeap = new (std::nothrow) uint32_t[count];
    endSlot = new (std::nothrow) uint32_t[count];
    endFrame = new (std::nothrow) uint64_t[count]();
    steered = new (std::nothrow) std::atomic<unsigned long long>[words]();
    moved = new (std::nothrow) std::atomic<unsigned long long>[words]();
    if (endSlot) std::fill(endSlot, endSlot + count, noSlot);
    rampFrames = zolRampFrames(ZOL_DECLICK_MS, outputRate);
    stillCount = 0;
    endCount = 0;
    clock = 0;
    rechoose = true;
    everyoneLast = true;
    chosenLimit = 0;
    chosenQuality = 0;
    return voices && keys && ranks && skipped && due && rampSums && still && motions && endHeap && endSlot &&
           endFrame && steered && moved;
}

void zolVirtualVoices::release() {
    delete[] voices;
    voices = nullptr;
    delete[] keys;
    keys = nullptr;
    delete[] ranks;
    ranks = nullptr;
    delete[] skipped;
    skipped = nullptr;
    delete[] due;
    due = nullptr;
    delete[] rampSums;
    rampSums = nullptr;
    delete[] still;
    still = nullptr;
    delete[] motions;
    motions = nullptr;
    delete[] endHeap;
    endHeap = nullptr;
    delete[] endSlot;
    endSlot = nullptr;
    delete[] endFrame;
    endFrame = nullptr;
    delete[] steered;
    steered = nullptr;
    delete[] moved;
    moved = nullptr;
    voiceCount = 0;
    stillCount = 0;
    endCount = 0;
}

void zolVirtualVoices::noteSteered(unsigned int voice) {
    // Release: the mixer that takes the bit sees the change it notes.
    if (steered) steered[voice / 64].fetch_or(bitOf(voice), std::memory_order_release);
}

void zolVirtualVoices::noteMoved(unsigned int voice) {
    if (moved) moved[voice / 64].fetch_or(bitOf(voice), std::memory_order_release);
    noteSteered(voice);
}

const zolVoiceMotion* zolVirtualVoices::stillMotion(unsigned int voice, unsigned int playback) const {
    if (voice >= voiceCount || !isStill(voice)) return nullptr;
    const zolVoiceMotion& motion = motions[voice];
    // A new playback or a position set since the voice was left: the channel holds it.
    if (motion.playback != playback || (moved[voice / 64].load(std::memory_order_acquire) & bitOf(voice)))
        return nullptr;
    return &motion;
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

bool zolVirtualVoices::endBefore(uint32_t a, uint32_t b) const {
    return endFrame[a] != endFrame[b] ? endFrame[a] < endFrame[b] : a < b;
}

void zolVirtualVoices::place(unsigned int slot, uint32_t voice) {
    endHeap[slot] = voice;
    endSlot[voice] = slot;
}

void zolVirtualVoices::siftUp(unsigned int slot) {
    const uint32_t voice = endHeap[slot];
    while (slot > 0) {
        const unsigned int parent = (slot - 1) / 2;
        if (!endBefore(voice, endHeap[parent])) break;
        place(slot, endHeap[parent]);
        slot = parent;
    }
    place(slot, voice);
}

void zolVirtualVoices::siftDown(unsigned int slot) {
    const uint32_t voice = endHeap[slot];
    for (;;) {
        unsigned int child = 2 * slot + 1;
        if (child >= endCount) break;
        if (child + 1 < endCount && endBefore(endHeap[child + 1], endHeap[child])) ++child;
        if (!endBefore(endHeap[child], voice)) break;
        place(slot, endHeap[child]);
        slot = child;
    }
    place(slot, voice);
}

void zolVirtualVoices::pushEnd(uint32_t voice, uint64_t frame) {
    endFrame[voice] = frame;
    place(endCount, voice);
    siftUp(endCount++);
}

void zolVirtualVoices::removeEnd(uint32_t voice) {
    const uint32_t slot = endSlot[voice];
    if (slot == noSlot) return;
    endSlot[voice] = noSlot;
    if (slot == --endCount) return;
    place(slot, endHeap[endCount]);
    if (slot > 0 && endBefore(endHeap[slot], endHeap[(slot - 1) / 2])) siftUp(slot);
    else siftDown(slot);
}

uint32_t zolVirtualVoices::popEnd() {
    const uint32_t voice = endHeap[0];
    removeEnd(voice);
    return voice;
}

bool zolMixer::motionOf(const zolSoundChannel& channel, unsigned int quality, zolVoiceMotion& motion) {
    const bool looping = channel.looping.load(relaxed);
    const zolPlaySpan span = zolPlaySpan::of(looping, channel.end.load(relaxed), channel.loopStart.load(relaxed),
                                             channel.loopEnd.load(relaxed));
    const uint32_t cursor = channel.cursor.load(relaxed);
    motion.fine = quality != 0;
    uint64_t top; // the render loop's positions never pass it
    if (!motion.fine) {
        motion.position = cursor;
        motion.step = channel.step;
        motion.end = span.limit;
        motion.loopLength = span.loopLength;
        top = 1ull << 32;
    } else {
        // As FinePosition reads and moves it.
        motion.position = static_cast<uint64_t>(cursor) << 24;
        if (cursor == channel.fine.storedCursor) motion.position |= channel.fine.fraction;
        motion.step = quality & (ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_SINC) ? channel.fine.step
                                                                              : static_cast<uint64_t>(channel.step) << 24;
        motion.end = static_cast<uint64_t>(span.limit) << 24;
        motion.loopLength = static_cast<uint64_t>(span.loopLength) << 24;
        top = zolMixFinePositionLimit;
    }
    // Kept only where the closed form holds: no position at the top of its range, and a
    // loop that one step cannot jump over.
    return motion.end + motion.step <= top && (motion.loopLength == 0 || motion.step <= motion.loopLength);
}

void zolMixer::storeMotion(zolSoundChannel& channel, const zolVoiceMotion& motion, uint64_t position) {
    if (!motion.fine) {
        channel.cursor.store(static_cast<uint32_t>(position), relaxed);
        return;
    }
    const uint32_t stored = static_cast<uint32_t>(position >> 24);
    channel.fine.fraction = static_cast<uint32_t>(position) & 0xFFFFFF;
    channel.fine.storedCursor = stored;
    channel.cursor.store(stored, relaxed);
}

void zolMixer::wakeVoice(zolSpeaker& s, unsigned int index) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    zolSoundChannel& channel = s.soundChannels[index];
    const zolVoiceMotion* const motion = virtuals.stillMotion(index, channel.playback.load(relaxed));
    if (motion) storeMotion(channel, *motion, virtuals.positionNow(*motion));
    virtuals.still[index / 64].store(virtuals.still[index / 64].load(relaxed) & ~bitOf(index), relaxed);
    --virtuals.stillCount;
    virtuals.removeEnd(index);
}

void zolMixer::makeStill(zolSpeaker& s, zolSoundChannel& channel, unsigned int quality, uint64_t since) {
    // A fade, a rate not taken yet or a pause is looked at block by block; so is a positioned
    // voice, whose gain and pitch follow the listener and its place from block to block.
    if (channel.playState.load(relaxed) != 0 || channel.ramping.load(relaxed) || channel.rateChanged.load(relaxed) ||
        isPlaced(s, channel))
        return;
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    const unsigned int index = static_cast<unsigned int>(&channel - s.soundChannels);
    zolVoiceMotion& motion = virtuals.motions[index];
    if (!motionOf(channel, quality, motion)) return;
    motion.since = since;
    motion.playback = channel.playback.load(relaxed);
    virtuals.keys[index] = {audibilityOf(s, channel), channel.priority, motion.playback};
    virtuals.moved[index / 64].fetch_and(~bitOf(index), relaxed);
    virtuals.still[index / 64].store(virtuals.still[index / 64].load(relaxed) | bitOf(index), relaxed);
    ++virtuals.stillCount;
    const uint64_t ends = motion.framesToEnd();
    if (ends != zolVoiceMotion::never) virtuals.pushEnd(index, since + ends);
}

void zolMixer::wakeAllStill(zolSpeaker& s, unsigned int& playing) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    if (virtuals.stillCount == 0) return;
    const unsigned int words = (virtuals.voiceCount + 63) / 64;
    for (unsigned int w = 0; w < words && virtuals.stillCount; ++w) {
        unsigned long long bits = virtuals.still[w].load(relaxed);
        while (bits) {
            const unsigned int index = w * 64 + zolLowestBit(bits);
            bits &= bits - 1;
            wakeVoice(s, index);
            s.activeSoundChannels[playing++] = &s.soundChannels[index];
        }
    }
    std::sort(s.activeSoundChannels, s.activeSoundChannels + playing);
}

void zolMixer::beginVirtualBlock(zolSpeaker& s, unsigned int quality) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    const unsigned int limit = s.state->audibleLimit.load(relaxed);
    if (limit != virtuals.chosenLimit) {
        virtuals.chosenLimit = limit;
        virtuals.rechoose = true;
    }
    if (quality != virtuals.chosenQuality) {
        // Their positions count in the other precision now: each one visited goes on from its own.
        virtuals.chosenQuality = quality;
        unsigned int none = 0;
        wakeAllStill(s, none);
    }
    if (limit == 0 && virtuals.stillCount == 0) return; // no choice to keep: every voice is mixed
    const unsigned int words = (virtuals.voiceCount + 63) / 64;
    bool anyMoved = false;
    for (unsigned int w = 0; w < words; ++w) {
        if (virtuals.steered[w].load(relaxed) == 0) continue;
        unsigned long long bits = virtuals.steered[w].exchange(0, std::memory_order_acquire);
        const unsigned long long still = virtuals.still[w].load(relaxed);
        anyMoved = true;
        while (bits) {
            const unsigned int index = w * 64 + zolLowestBit(bits);
            bits &= bits - 1;
            if (still >> (index % 64) & 1) wakeVoice(s, index);
            if (!virtuals.rechoose) virtuals.rechoose = mayChangeChoice(s, index);
        }
    }
    // Positions set by hosts are in their channels now, visited from here on.
    if (anyMoved)
        for (unsigned int w = 0; w < words; ++w)
            if (virtuals.moved[w].load(relaxed)) virtuals.moved[w].store(0, relaxed);
}

bool zolMixer::mayChangeChoice(const zolSpeaker& s, unsigned int index) {
    const zolVirtualVoices& virtuals = s.state->virtualVoices;
    if (virtuals.voices[index].chosen) return true; // it may have lost its place
    // One that is not chosen changes nothing while it plays no more, or plays below the least
    // audible chosen one.
    const zolSoundChannel& channel = s.soundChannels[index];
    if (channel.playState.load(relaxed) != 0) return false;
    const unsigned int last = s.state->lastPlaybackId;
    const zolVoiceRank rank = {audibilityOf(s, channel), channel.priority, last - channel.playback.load(relaxed), index};
    const zolVoiceKey& w = virtuals.weakest;
    return moreAudible(rank, {w.audibility, w.priority, last - w.playback, virtuals.weakestVoice});
}

unsigned int zolMixer::chooseAudible(zolSpeaker& s, unsigned int playing, unsigned int& skippedCount,
                                     bool& anyRamped) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    zolSoundChannel** const active = s.activeSoundChannels;
    const unsigned int limit = virtuals.chosenLimit;
    const auto indexOf = [&](const zolSoundChannel* channel) {
        return static_cast<unsigned int>(channel - s.soundChannels);
    };
    const bool everyone = limit == 0 || playing + virtuals.stillCount <= limit;
    if (!everyone && virtuals.everyoneLast) virtuals.rechoose = true; // no choice made for these
    virtuals.everyoneLast = everyone;
    if (everyone) {
        wakeAllStill(s, playing);
    } else if (virtuals.rechoose) {
        virtuals.rechoose = false;
        unsigned int count = 0;
        for (unsigned int k = 0; k < playing; ++k) {
            const zolSoundChannel& channel = *active[k];
            const unsigned int index = indexOf(&channel);
            virtuals.ranks[count++] = {audibilityOf(s, channel), channel.priority,
                                       s.state->lastPlaybackId - channel.playback.load(relaxed), index};
            virtuals.voices[index].chosen = false;
        }
        // Still voices keep the keys they were left with: any change to them wakes them first.
        const unsigned int words = (virtuals.voiceCount + 63) / 64;
        for (unsigned int w = 0; w < words && count < playing + virtuals.stillCount; ++w) {
            unsigned long long bits = virtuals.still[w].load(relaxed);
            while (bits) {
                const unsigned int index = w * 64 + zolLowestBit(bits);
                bits &= bits - 1;
                const zolVoiceKey& key = virtuals.keys[index];
                virtuals.ranks[count++] = {key.audibility, key.priority, s.state->lastPlaybackId - key.playback,
                                           index};
            }
        }
        std::nth_element(virtuals.ranks, virtuals.ranks + limit, virtuals.ranks + count, moreAudible);
        bool woke = false;
        const zolVoiceRank* weakest = &virtuals.ranks[0];
        for (unsigned int k = 0; k < limit; ++k) {
            const unsigned int index = virtuals.ranks[k].voice;
            if (moreAudible(*weakest, virtuals.ranks[k])) weakest = &virtuals.ranks[k];
            virtuals.voices[index].chosen = true;
            if (virtuals.isStill(index)) {
                wakeVoice(s, index);
                active[playing++] = &s.soundChannels[index];
                woke = true;
            }
        }
        if (woke) std::sort(active, active + playing);
        virtuals.weakest = {weakest->audibility, weakest->priority, s.state->lastPlaybackId - weakest->age};
        virtuals.weakestVoice = weakest->voice;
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
    anyRamped = false;
    for (unsigned int k = 0; k < playing; ++k) {
        zolSoundChannel* const channel = active[k];
        const zolVoiceAudibility& voice = virtuals.voices[indexOf(channel)];
        if (voice.silent()) {
            virtuals.skipped[skippedCount++] = channel;
        } else {
            active[mixed++] = channel;
            if (!voice.full(virtuals.rampFrames)) anyRamped = true;
        }
    }
    return mixed;
}

void zolMixer::endStill(zolSpeaker& s, unsigned int index) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    zolSoundChannel& channel = s.soundChannels[index];
    const zolVoiceMotion& motion = virtuals.motions[index];
    storeMotion(channel, motion, motion.endPosition());
    virtuals.still[index / 64].store(virtuals.still[index / 64].load(relaxed) & ~bitOf(index), relaxed);
    --virtuals.stillCount;
    channel.markStopped();
    s.state->soundEnded(index, ZOL_EVENT_REACHED_END);
}

void zolMixer::advanceSkipped(zolSpeaker& s, unsigned int skippedCount, unsigned int frames, unsigned int quality) {
    zolVirtualVoices& virtuals = s.state->virtualVoices;
    const zolMixKernels& kernels = zolMixKernelsInUse();
    int32_t* const left = virtuals.rampSums; // never written: nothing here is heard
    int32_t* const right = virtuals.rampSums + zolMixSubBlockFrames;
    const uint64_t blockEnd = virtuals.clock + frames;
    // Still voices whose end falls within this block.
    unsigned int dueCount = 0;
    while (virtuals.endCount && virtuals.endFrame[virtuals.endHeap[0]] < blockEnd)
        virtuals.due[dueCount++] = virtuals.popEnd();
    std::sort(virtuals.due, virtuals.due + dueCount);
    // Both lists in index order, so that the ends are reported in it.
    unsigned int nextDue = 0;
    for (unsigned int v = 0; v < skippedCount; ++v) {
        zolSoundChannel& channel = *virtuals.skipped[v];
        const unsigned int index = static_cast<unsigned int>(&channel - s.soundChannels);
        while (nextDue < dueCount && virtuals.due[nextDue] < index) endStill(s, virtuals.due[nextDue++]);
        // The same steps as a mixed voice's, with nothing added: where a voice's position
        // wraps or ends does not depend on how its frames are split, so a 24.8 cursor takes the
        // whole block at once, and the quality mode's steps (up to 2^55) a sub-block at a time.
        const unsigned int most = quality ? zolMixSubBlockFrames : frames;
        bool ended = false;
        for (unsigned int done = 0; done < frames;) {
            const unsigned int rest = frames - done;
            const unsigned int count = rest < most ? rest : most;
            zolVoiceBlock block{};
            block.heard = false;
            if (!prepareVoice(s, channel, block)) {
                if (channel.playState.load(relaxed) & zolChannel::stateStopped)
                    s.state->soundEnded(index, channel.stopReason);
                ended = true;
                break;
            }
            const zolEndReason reason =
                channel.ramping.load(relaxed)
                    ? renderRampedVoice(s, channel, block, kernels, quality, false, count, left, right)
                    : renderVoice(channel, block, kernels, quality, false, count, left, right);
            if (reason) {
                s.state->soundEnded(index, reason);
                ended = true;
                break;
            }
            done += count;
        }
        // Unheard, a positioned voice's gains need not glide: it comes back through the de-click ramp.
        if (isPlaced(s, channel)) {
            zolSpaceGlide& glide = s.state->spaceGlides[index];
            glide.glideTo(glide.target, 1, true);
        }
        // Nothing changes it from here on unless a host thread steers it: it is left still.
        if (!ended && virtuals.chosenLimit != 0) makeStill(s, channel, quality, blockEnd);
    }
    while (nextDue < dueCount) endStill(s, virtuals.due[nextDue++]);
    virtuals.clock = blockEnd;
}

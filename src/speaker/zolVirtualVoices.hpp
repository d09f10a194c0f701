// Virtual voices: with a limit of audible voices set, the mixer mixes only the most audible
// sound voices and moves the others on in time without reading their samples. A voice that
// joins or leaves the mixed ones fades in or out over the de-click ramp instead of cutting.
// A virtual voice that nothing steers is not visited at all: its position follows from the
// frames mixed since it was last visited, and its end, if it has one, waits in a queue by time.
#ifndef ZOL_VIRTUAL_VOICES_HPP
#define ZOL_VIRTUAL_VOICES_HPP

#include <atomic>
#include <stdint.h>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

class zolSoundChannel;

// The lowest set bit of a non-zero word of a voice bitmap.
inline unsigned int zolLowestBit(unsigned long long bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index;
    _BitScanForward64(&index, bits);
    return static_cast<unsigned int>(index);
#else
    return static_cast<unsigned int>(__builtin_ctzll(bits));
#endif
}

// What the mixer keeps of one sound voice between blocks, for the voice's current playback.
struct zolVoiceAudibility {
    unsigned int playback; // the playback it describes; another one starts afresh
    unsigned int level;    // 0..ramp frames: how much of the voice is heard
    bool heard;            // among the mixed ones: level moves up to the ramp's frames, else down to 0
    bool chosen;           // among the most audible at the last choice

    bool full(unsigned int rampFrames) const { return heard && level == rampFrames; }
    bool silent() const { return !heard && level == 0; }
};

// What orders the voices for the choice; audibility is zolMixer::audibilityOf's.
struct zolVoiceKey {
    uint32_t audibility;
    uint32_t priority;
    unsigned int playback;
};

// One candidate of the selection: what orders it, and which voice it is.
struct zolVoiceRank {
    uint32_t audibility;
    uint32_t priority;
    uint32_t age;
    uint32_t voice;
};

// A voice's motion as the mixer last visited it: its read position at frame `since` of the
// mixer's clock, its step and where it wraps or ends. Positions are the render loop's: 24.8
// frames in the plain mode, 32.32 in the quality mode. Only motions whose positions never
// wrap at the top of their range nor pass a loop in one step are kept (zolMixer::motionOf).
struct zolVoiceMotion {
    uint64_t since;
    uint64_t position;
    uint64_t step;
    uint64_t end;
    uint64_t loopLength; // 0: no loop, the voice ends at end
    unsigned int playback;
    bool fine;

    static constexpr uint64_t never = ~0ull;
    // The position after frames more, as the render loop leaves it (a wrap that falls on the
    // last frame waits for the next one), for frames up to framesToEnd().
    uint64_t after(uint64_t frames) const;
    // After how many frames the render loop finds the voice at its end, or never.
    uint64_t framesToEnd() const;
    // The position the voice stops at, framesToEnd() frames on.
    uint64_t endPosition() const;
};

// The per-voice states and scratch lists, made at open for every voice of the pool and its
// hidden twins, so that choosing on the audio thread needs no allocation. The mixer is their
// one writer (zolMixer's steps in zolVirtualVoices.cpp), with two exceptions that host
// threads set and the mixer clears: steered and moved.
struct zolVirtualVoices {
    zolVoiceAudibility* voices = nullptr;
    zolVoiceKey* keys = nullptr;  // a still voice's keys, as it was left
    zolVoiceRank* ranks = nullptr;
    zolSoundChannel** skipped = nullptr; // this block's virtual voices that it visits, in index order
    uint32_t* due = nullptr;             // this block's still voices that end, in index order
    // A ramping voice's own sums for one sub-block, left then right; zero between uses.
    int32_t* rampSums = nullptr;
    unsigned int rampFrames = 0;
    unsigned int voiceCount = 0;

    // Bit n: voice n is still (not visited); its motion holds where it is. Host threads read it.
    std::atomic<unsigned long long>* still = nullptr;
    zolVoiceMotion* motions = nullptr;
    unsigned int stillCount = 0;
    // Still voices that end, a binary heap ordered by their end's frame, then by voice;
    // endSlot[n] is voice n's place in it, or none.
    uint32_t* endHeap = nullptr;
    uint32_t* endSlot = nullptr;
    uint64_t* endFrame = nullptr;
    unsigned int endCount = 0;
    // Bit n: a host thread changed something voice n's motion or choice depends on (play
    // state, volume, loop, rate, a new playback); moved: it set the voice's position.
    std::atomic<unsigned long long>* steered = nullptr;
    std::atomic<unsigned long long>* moved = nullptr;

    uint64_t clock = 0;         // frames mixed since open
    bool rechoose = true;       // the last choice may no longer hold
    bool everyoneLast = true;   // the last block mixed every playing voice
    // The least audible of the last choice: a voice that does not rank above it leaves the
    // choice as it is.
    zolVoiceKey weakest = {};
    unsigned int weakestVoice = 0;
    unsigned int chosenLimit = 0;   // the limit of the last block
    unsigned int chosenQuality = 0; // the quality flags of the last block

    bool allocate(unsigned int voiceCount, unsigned int outputRate);
    void release();

    // From host threads, after the change they note.
    void noteSteered(unsigned int voice);
    void noteMoved(unsigned int voice);
    // Under the lock: the motion that holds where voice is now while it plays playback, or
    // null when the channel's own cursor holds it; and the position it gives now.
    const zolVoiceMotion* stillMotion(unsigned int voice, unsigned int playback) const;
    uint64_t positionNow(const zolVoiceMotion& motion) const { return motion.after(clock - motion.since); }
    bool isStill(unsigned int voice) const {
        return still && (still[voice / 64].load(std::memory_order_relaxed) >> (voice % 64) & 1);
    }

    // A ramping voice's frames: adds its own sums times its heard share into left and right,
    // moving the share one frame at a time, and clears its sums.
    void addRamped(zolVoiceAudibility& voice, unsigned int frames, bool stereo, int32_t* left, int32_t* right);

    // The queue of ends.
    void pushEnd(uint32_t voice, uint64_t frame);
    void removeEnd(uint32_t voice);
    uint32_t popEnd();
    bool endBefore(uint32_t a, uint32_t b) const;
    void siftUp(unsigned int slot);
    void siftDown(unsigned int slot);
    void place(unsigned int slot, uint32_t voice);
};

#endif

// Virtual voices: with a limit of audible voices set, the mixer mixes only the most audible
// sound voices and moves the others on in time without reading their samples. A voice that
// joins or leaves the mixed ones fades in or out over the de-click ramp instead of cutting.
#ifndef ZOL_VIRTUAL_VOICES_HPP
#define ZOL_VIRTUAL_VOICES_HPP

#include <stdint.h>

class zolSoundChannel;

// What the mixer keeps of one sound voice between blocks, for the voice's current playback.
struct zolVoiceAudibility {
    unsigned int playback; // the playback it describes; another one starts afresh
    unsigned int level;    // 0..ramp frames: how much of the voice is heard
    bool heard;            // among the mixed ones: level moves up to the ramp's frames, else down to 0
    bool chosen;           // the selection's mark, within one block

    bool full(unsigned int rampFrames) const { return heard && level == rampFrames; }
    bool silent() const { return !heard && level == 0; }
};

// One candidate of the selection: what orders it, and where it is in the block's list.
struct zolVoiceRank {
    uint32_t audibility;
    uint32_t priority;
    uint32_t age;
    uint32_t slot;
};

// The per-voice states and scratch lists, made at open for every voice of the pool and its
// hidden twins, so that choosing on the audio thread needs no allocation. The mixer is their
// one writer (zolMixer::chooseAudible and advanceSkipped, in zolVirtualVoices.cpp).
struct zolVirtualVoices {
    zolVoiceAudibility* voices = nullptr;
    zolVoiceRank* ranks = nullptr;
    zolSoundChannel** skipped = nullptr; // this block's virtual voices, in index order
    // A ramping voice's own sums for one sub-block, left then right; zero between uses.
    int32_t* rampSums = nullptr;
    unsigned int rampFrames = 0;

    bool allocate(unsigned int voiceCount, unsigned int outputRate);
    void release();

    // A ramping voice's frames: adds its own sums times its heard share into left and right,
    // moving the share one frame at a time, and clears its sums.
    void addRamped(zolVoiceAudibility& voice, unsigned int frames, bool stereo, int32_t* left, int32_t* right);
};

#endif

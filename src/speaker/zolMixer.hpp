// The mixer's steps, as a friend of the speaker and its channels.
#ifndef ZOL_MIXER_HPP
#define ZOL_MIXER_HPP

#include <stdint.h>

#include "speaker/zolMixKernels.hpp"
#include "speaker/zolMixSubBlock.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "speaker/zolVirtualVoices.hpp"

class zolSpeaker;
class zolSoundChannel;
class zolMusicChannel;
class zolModReplay;


// The quality mode's largest step, 2^23 source frames per output frame (256 of them never
// outgrow 64 bits), and its largest position, the last one a 24.8 cursor holds: a step past it
// stops there instead of wrapping.
constexpr uint64_t zolMixFineStepLimit = 1ull << 55;
constexpr uint64_t zolMixFinePositionLimit = (1ull << 56) - 1;

// Where a voice's cursor stops or wraps. Without looping the voice plays to the end of its data;
// looping, a cursor at or past the loop's end goes back by the loop's length, once, keeping its
// fraction, and a cursor still at or past it then stops the voice.
struct zolPlaySpan {
    uint32_t limit;      // 24.8: the cursor reads frames below this
    uint32_t loopLength; // 24.8: how far a wrap goes back; 0 for no wrap

    // loopEnd 0 means a loop over the whole data [0, end).
    static zolPlaySpan of(bool looping, uint32_t end, uint32_t loopStart, uint32_t loopEnd) {
        if (!looping) return {end, 0};
        if (loopEnd == 0) return {end, end};
        return {loopEnd, loopEnd - loopStart};
    }
};

// One channel's settings for one sub-block.
struct zolVoiceBlock {
    zolMixGains gains;
    uint32_t bound; // the largest magnitude it can add to one sum of one frame
    bool heard = true; // false for a virtual voice: it moves on without adding to the sums
};

// A channel's end within a sub-block: 0 while it plays on, else the event reason it ended with.
using zolEndReason = unsigned int;

// What stays the same for every sub-block of one block.
struct zolMixBlockSetup {
    const zolMixKernels* kernels;
    zolStoreFn store;
    unsigned int quality;
    bool stereo;
    bool output16Bit;
    unsigned int frameBytes;
    unsigned int sounds;  // activeSoundChannels holds this many
    unsigned int replays; // activeMusicChannels holds this many
    bool limit;           // the master limiter runs
    // No voice of this block is positioned, sent to a bus or ramping into or out of the audible
    // ones: each voice renders straight into the sums, with no further look at those features.
    bool plainVoices;
};

// The sums of one span of frames (the speaker's mixSums and wideSums): the voices add into the
// 32-bit ones; once wide, every frame's sum is its 64-bit one plus its 32-bit one.
struct zolMixSums {
    int32_t* left;
    int32_t* right;
    int64_t* wideLeft;
    int64_t* wideRight;
    unsigned int frames; // of the span
    bool wide = false;

    // Moves frames [first, first + count) of the 32-bit sums into the 64-bit ones, and clears them.
    void absorb(unsigned int first, unsigned int count, bool stereo);
};

struct zolMixer {
    // One block of whole frames into buffer, in the output format (updateModSFX).
    static void mixBlock(zolSpeaker& speaker, unsigned char* buffer, int byteCount);
    // Mixes one sub-block of at most count frames from frame first; returns the frames it mixed,
    // fewer where the sound group's fade steps.
    static unsigned int mixSubBlock(zolSpeaker& speaker, const zolMixBlockSetup& setup, unsigned char* buffer,
                                    unsigned int first, unsigned int count);
    // The same for frames (at most zolMixSpanFrames) from frame first where setup.plainVoices
    // holds and no sound group fade runs: each sound voice adds all of them in turn.
    static void mixSpan(zolSpeaker& speaker, const zolMixBlockSetup& setup, unsigned char* buffer, unsigned int first,
                        unsigned int frames);
    // The sub-block's steps after the sound voices, over frames [first, first + count) of sums,
    // where each frame has soundsLeft of headroom; stores them at out.
    static void finishSubBlock(zolSpeaker& speaker, const zolMixBlockSetup& setup, zolMixSums& sums,
                               int64_t soundsLeft, unsigned char* out, unsigned int first, unsigned int count);
    // The speaker's sums for a span of frames, 32-bit.
    static zolMixSums spanSums(zolSpeaker& speaker, unsigned int frames);
    // Fills activeSoundChannels with the playing sound channels in index order; returns their number.
    static unsigned int collectSounds(zolSpeaker& speaker);
    // Virtual voices (zolVirtualVoices.cpp), once a block. beginVirtualBlock, before the voices
    // are collected, visits again the still voices that host threads steered (or all of them,
    // for new quality flags). chooseAudible keeps in activeSoundChannels, in index order, the
    // playing voices the mixer mixes (all of them while no limit of audible voices applies, else
    // the most audible and those that ramp out) and returns their number, choosing again only
    // where the last choice may no longer hold; the others it visits go to the virtual voices'
    // skipped list, skippedCount of them. advanceSkipped moves those on by the block's frames
    // without mixing them, leaves them still, and ends the still voices whose end falls in it.
    static void beginVirtualBlock(zolSpeaker& speaker, unsigned int quality);
    // anyRamped: some mixed voice is not wholly heard at the block's start.
    static unsigned int chooseAudible(zolSpeaker& speaker, unsigned int playing, unsigned int& skippedCount,
                                      bool& anyRamped);
    static void advanceSkipped(zolSpeaker& speaker, unsigned int skippedCount, unsigned int frames,
                               unsigned int quality);
    // Positioned voices (zolMixSpace.cpp). placeVoices, once a block before the audible voices
    // are chosen, derives each playing positioned voice's gains and pitch from its place and the
    // listener and sets its gains gliding there over the block's frames (at least the de-click
    // ramp). isPlaced: the voice mixes as a positioned voice this block. audibilityOf: the
    // virtual voices' rank, its gain (Q16) with the distance and cone gain where placed.
    // addPlaced adds a positioned voice's own mono sums at its gliding side gains, and clears them.
    static void placeVoices(zolSpeaker& speaker, unsigned int playing, unsigned int frames);
    static bool isPlaced(const zolSpeaker& speaker, const zolSoundChannel& channel);
    static uint32_t audibilityOf(const zolSpeaker& speaker, const zolSoundChannel& channel);
    static void addPlaced(const zolMixKernels& kernels, zolSpaceGlide& glide, int32_t* own, unsigned int frames,
                          bool stereoOut, bool stereoData, int32_t* left, int32_t* right);
    // Whether a host's change to voice index may change which voices are the most audible.
    static bool mayChangeChoice(const zolSpeaker& speaker, unsigned int index);
    // A voice's motion from its channel as the render loop would go on; false where the
    // voice cannot be left still.
    static bool motionOf(const zolSoundChannel& channel, unsigned int quality, zolVoiceMotion& motion);
    // Stores a position of motion into the channel, as the render loop stores its own.
    static void storeMotion(zolSoundChannel& channel, const zolVoiceMotion& motion, uint64_t position);
    // A still voice visited again: its channel takes where it is now. makeStill leaves a voice
    // still from frame since on, where it can be; endStill stops a still one at its end;
    // wakeAllStill adds every still voice to activeSoundChannels (playing of them so far).
    static void wakeVoice(zolSpeaker& speaker, unsigned int index);
    static void makeStill(zolSpeaker& speaker, zolSoundChannel& channel, unsigned int quality, uint64_t since);
    static void endStill(zolSpeaker& speaker, unsigned int index);
    static void wakeAllStill(zolSpeaker& speaker, unsigned int& playing);
    // Fills activeMusicChannels with the playing channels that replay their song; returns their number.
    static unsigned int collectReplays(zolSpeaker& speaker);
    // Plays frames of a replaying channel's song into the sums.
    // quality: the ZOL_QUALITY_* flags in force (0 for the default mode).
    static zolEndReason renderReplay(zolMusicChannel& channel, const zolMixKernels& kernels, unsigned int quality,
                                     bool stereoOut, unsigned int frames, int32_t* left, int32_t* right);
    // The song's place and the tracks' volumes after a tick, for hosts to read.
    static void publishReplay(zolMusicChannel& channel, const zolModReplay& replay);
    // Mixes every track's voice over frames that lie within one tick.
    static void mixTracks(zolMusicChannel& channel, zolModReplay& replay, const zolMixKernels& kernels,
                          unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left, int32_t* right);
    // A streaming channel's step (when its rate changed) and gains for one sub-block.
    static void prepareStream(const zolSpeaker& speaker, zolMusicChannel& channel, zolVoiceBlock& block);
    // Adds frames of a streaming channel's ring into the sums, read as a sound's in the quality
    // mode (0 for the default); missing frames are silence, counted as underruns.
    // ZOL_EVENT_REACHED_END once the ring is finished and read.
    static zolEndReason renderStream(zolMusicChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                                     unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left,
                                     int32_t* right);
    // The largest magnitude a replaying channel can add to one sum of one frame.
    static uint32_t replayBound(const zolMusicChannel& channel, unsigned int quality);
    // Once a block: reports the music channels that host threads stopped since the last one
    // and moves the music fades on by the block's frames.
    static void advanceMusics(zolSpeaker& speaker, unsigned int frames);
    // A group's fade over frames in which none of its channels is heard.
    static void skipGroupFade(zolSpeaker& speaker, zolGroup group, unsigned int frames);
    // A group's fade at the start of a piece of at most frames frames: applies its level there
    // and counts the piece, which ends where the level steps when splits is set (the sound
    // group's fade steps at its own frames) and is all of frames otherwise (the music group's
    // steps once a sub-block). Returns the piece's frames.
    static unsigned int stepGroupFade(zolSpeaker& speaker, zolGroup group, unsigned int frames, bool splits);
    // A replaying channel's fade over one sub-block, stepped once at its start.
    static zolEndReason stepMusicRamp(zolSpeaker& speaker, zolMusicChannel& channel, unsigned int frames);
    // For a music channel's own end (a song played once, a fade that stops it): stops it and
    // reports it. Under the lock, as everything the mixer does.
    static void endMusic(zolSpeaker& speaker, unsigned int index, zolEndReason reason);
    // Starts the loads of the source lines a voice reads in its next frames (a hint only).
    static void prefetchVoice(const zolSoundChannel& channel, unsigned int frames);
    // False when the channel does not play now. Computes a pending step first, then the gains of
    // a voice that is heard.
    static bool prepareVoice(const zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block);
    // The gains and bound of a channel at a given mixVolume, with its pan and format.
    static void setGains(const zolSpeaker& speaker, const zolSoundChannel& channel, unsigned int mixVolume,
                         zolVoiceBlock& block);
    // setGains' body, inline in zolMixVoice.cpp only (prepareVoice runs it for every voice).
    static void channelGains(const zolSpeaker& speaker, const zolSoundChannel& channel, unsigned int mixVolume,
                             zolVoiceBlock& block);
    // The same for any 16-bit or 8-bit voice of stereoData or mono data at pan, under the linear
    // or the constant-power law.
    static void setGains(const zolSpeaker& speaker, bool stereoData, unsigned int pan, unsigned int mixVolume,
                         zolVoiceBlock& block, bool constantPower = false);
    // A channel whose fade runs: raises block.bound to the loudest level the fade reaches.
    static void boundRamp(const zolSpeaker& speaker, const zolSoundChannel& channel, zolVoiceBlock& block);
    // renderVoice for a fading channel: splits the frames where its level steps, so that each
    // run keeps one gain; block holds the gains of the channel's mixVolume as the sub-block
    // starts.
    static zolEndReason renderRampedVoice(zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block,
                                          const zolMixKernels& kernels, unsigned int quality, bool stereoOut,
                                          unsigned int frames, int32_t* left, int32_t* right);
    // Adds frames of the channel into the sums, wraps loops and stops it at the end of its data;
    // quality 0 reads at the 24.8 cursor, ZOL_QUALITY_* flags in the quality mode, which takes
    // at most zolMixSubBlockFrames frames a call. played, when given, takes the frames it
    // mixed: at an end, the frame the end was found at.
    static zolEndReason renderVoice(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                                    unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left,
                                    int32_t* right, unsigned int* played = nullptr);

private:
    // The two precisions of a voice's read position, and renderVoice at one of them (zolMixVoice.cpp).
    struct PlainPosition;
    struct FinePosition;
    template <class Position>
    static zolEndReason renderAt(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                                 unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left,
                                 int32_t* right, unsigned int* played);
};

#endif

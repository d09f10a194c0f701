// The mixer's steps, as a friend of the speaker and its channels.
#ifndef ZOL_MIXER_HPP
#define ZOL_MIXER_HPP

#include <stdint.h>

#include "speaker/zolMixKernels.hpp"

class zolSpeaker;
class zolSoundChannel;
class zolMusicChannel;
class zolModReplay;

// Host threads may change a channel's settings at any moment; the mixer reads them at the start
// of each sub-block of this many frames.
constexpr unsigned int zolMixSubBlockFrames = 256;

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
};

struct zolMixer {
    // Fills activeSoundChannels with the playing sound channels in index order; returns their number.
    static unsigned int collectSounds(zolSpeaker& speaker);
    // Fills activeMusicChannels with the playing channels that replay their song; returns their number.
    static unsigned int collectReplays(zolSpeaker& speaker);
    // Plays frames of a replaying channel's song into the sums; true when the song ended.
    static bool renderReplay(zolMusicChannel& channel, const zolMixKernels& kernels, bool stereoOut,
                             unsigned int frames, int32_t* left, int32_t* right);
    // The song's place and the tracks' volumes after a tick, for hosts to read.
    static void publishReplay(zolMusicChannel& channel, const zolModReplay& replay);
    // Mixes every track's voice over frames that lie within one tick.
    static void mixTracks(zolMusicChannel& channel, zolModReplay& replay, const zolMixKernels& kernels,
                          bool stereoOut, unsigned int frames, int32_t* left, int32_t* right);
    // The largest magnitude a replaying channel can add to one sum of one frame.
    static uint32_t replayBound(const zolMusicChannel& channel);
    // Once a block: reports the music channels that host threads stopped since the last one
    // and moves the music fades on by the block's frames.
    static void advanceMusics(zolSpeaker& speaker, unsigned int frames);
    // The sound group's fade at the next frame: applies its level there and returns how many
    // of at most frames frames keep it.
    static unsigned int stepSoundsRamp(zolSpeaker& speaker, unsigned int frames);
    // The sound group's fade over frames in which no sound channel plays.
    static void skipSoundsRamp(zolSpeaker& speaker, unsigned int frames);
    // The music group's fade over frames that no song is replayed in, and over one sub-block
    // of replayed songs.
    static void skipMusicsRamp(zolSpeaker& speaker, unsigned int frames);
    static void stepMusicsRamp(zolSpeaker& speaker, unsigned int frames);
    // A replaying channel's fade over one sub-block; true when it ended in a stop.
    static bool stepMusicRamp(zolSpeaker& speaker, zolMusicChannel& channel, unsigned int frames);
    // For a music channel's own end (a song played once): stops it and reports it, reason
    // ZOL_EVENT_REACHED_END. Under the lock, as everything the mixer does.
    static void endMusic(zolSpeaker& speaker, unsigned int index, unsigned int reason);
    // False when the channel does not play now. Computes a pending step first.
    static bool prepareVoice(const zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block);
    // The gains and bound of a channel at a given mixVolume, with its pan and format.
    static void setGains(const zolSpeaker& speaker, const zolSoundChannel& channel, unsigned int mixVolume,
                         zolVoiceBlock& block);
    // A channel whose fade runs: raises block.bound to the loudest level the fade reaches.
    static void boundRamp(const zolSpeaker& speaker, const zolSoundChannel& channel, zolVoiceBlock& block);
    // renderVoice (or renderVoiceFine with quality flags) for a fading channel: splits the
    // frames where its level steps, so that each run keeps one gain; block holds the gains of
    // the channel's mixVolume as the sub-block starts. Returns the event reason when it stopped
    // the channel, else 0.
    static unsigned int renderRampedVoice(zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block,
                                          const zolMixKernels& kernels, unsigned int quality, bool stereoOut,
                                          unsigned int frames, int32_t* left, int32_t* right);
    // Adds frames of the channel into the sums, wraps loops and stops it at the end of its data;
    // true when it stopped it.
    static bool renderVoice(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                            bool stereoOut, unsigned int frames, int32_t* left, int32_t* right);
    // The same in the quality mode (ZOL_QUALITY_* flags, not 0).
    static bool renderVoiceFine(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                                unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left,
                                int32_t* right);
};

#endif

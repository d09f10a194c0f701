// Positioned voices in the mixer: once a block each one's gains and pitch are derived from its
// place; each sub-block it renders at its own gain into sums of its own, mono, and those are
// added to both sides at its gliding side gains.
#include <string.h>

#include "speaker/zolMixer.hpp"
#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

void zolMixer::placeVoices(zolSpeaker& s, unsigned int playing, unsigned int frames) {
    zolSpeakerState& state = *s.state;
    if (!state.spaceInUse.load(relaxed)) return;
    const unsigned int ramp = state.virtualVoices.rampFrames;
    const unsigned int glideFrames = frames > ramp ? frames : (ramp > 0 ? ramp : 1);
    const unsigned int poolSize = s.soundChannelCount;
    bool anyPlaced = false;
    // Hidden voices come last in the list: from the back, a twin that goes on with its channel's
    // playback takes over the channel's gains before the channel's new playback is seen.
    for (unsigned int k = playing; k-- > 0;) {
        zolSoundChannel& channel = *s.activeSoundChannels[k];
        const unsigned int index = static_cast<unsigned int>(&channel - s.soundChannels);
        zolSpaceGlide& glide = state.spaceGlides[index];
        const zolVoiceSpace& space = state.voiceSpaces[index];
        uint32_t pitch = zolSpaceUnityPitch;
        if (!space.placed.load(relaxed)) {
            glide.placed = false;
        } else {
            const zolSpaceOutcome outcome = zolDeriveSpace(state.listener, space, s.outputStereo != 0);
            const unsigned int playback = channel.playback.load(relaxed);
            bool goesOn = glide.placed && glide.playback == playback;
            if (!goesOn && index >= poolSize) {
                const zolSpaceGlide& from = state.spaceGlides[index - poolSize];
                if (from.placed && from.playback == playback) {
                    glide = from;
                    goesOn = true;
                }
            }
            glide.glideTo(outcome.side, glideFrames, !goesOn);
            glide.playback = playback;
            glide.placed = true;
            glide.gain = outcome.gain;
            pitch = outcome.pitch;
            anyPlaced = true;
        }
        if (pitch != glide.pitch) {
            glide.pitch = pitch;
            channel.rateChanged.store(true, relaxed);
        }
    }
    // A positioned voice's gain follows the listener without a host command on the voice: the
    // choice of the audible voices is made again each block while one plays.
    if (anyPlaced) state.virtualVoices.rechoose = true;
}

bool zolMixer::isPlaced(const zolSpeaker& s, const zolSoundChannel& channel) {
    return s.state->spaceInUse.load(relaxed) && s.state->spaceGlides[&channel - s.soundChannels].placed;
}

uint32_t zolMixer::audibilityOf(const zolSpeaker& s, const zolSoundChannel& channel) {
    const uint32_t volume = channel.mixVolume.load(relaxed);
    return isPlaced(s, channel) ? volume * s.state->spaceGlides[&channel - s.soundChannels].gain : volume << 16;
}

void zolMixer::addPlaced(const zolMixKernels& kernels, zolSpaceGlide& glide, int32_t* own, unsigned int frames,
                         bool stereoOut, bool stereoData, int32_t* left, int32_t* right) {
    // Stereo data was rendered as the sum of its two sides: it plays as their mean.
    const int shift = stereoData ? 15 : 14;
    // The glide's frames step each side's gain once a frame, as zolSpaceGlide::advance does.
    const unsigned int gliding = frames < glide.remaining ? frames : glide.remaining;
    if (gliding > 0) {
        kernels.spread(own, gliding, glide.level[0], glide.step[0], shift, left);
        if (stereoOut) kernels.spread(own, gliding, glide.level[1], glide.step[1], shift, right);
        glide.remaining -= gliding - 1;
        glide.level[0] += static_cast<int32_t>(gliding - 1) * glide.step[0];
        glide.level[1] += static_cast<int32_t>(gliding - 1) * glide.step[1];
        glide.advance();
    }
    kernels.spread(own + gliding, frames - gliding, glide.level[0], 0, shift, left + gliding);
    if (stereoOut) kernels.spread(own + gliding, frames - gliding, glide.level[1], 0, shift, right + gliding);
    memset(own, 0, frames * sizeof(int32_t));
}

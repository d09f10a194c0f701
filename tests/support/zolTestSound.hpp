// A short 16-bit mono tone for playback tests, and the speaker's mix of it rendered
// offline block by block.
#ifndef ZOL_TEST_SOUND_HPP
#define ZOL_TEST_SOUND_HPP

#include <vector>

#include "zol.hpp"
#include "zolTestAccess.hpp"

struct zolTestTone {
    explicit zolTestTone(unsigned int frames) : samples(frames * 2) {
        for (unsigned int i = 0; i < frames; ++i) {
            // A sawtooth that never passes zero, so every mixed frame is heard.
            const int value = 2000 + static_cast<int>((i * 97) % 20000);
            samples[2 * i] = static_cast<unsigned char>(value & 0xFF);
            samples[2 * i + 1] = static_cast<unsigned char>(value >> 8);
        }
        zolTestAccess::setPcm(sound, samples.data(), frames, false, false, 22050);
    }

    std::vector<unsigned char> samples;
    zolSound sound;
};

// The speaker's blocks for the tone played from the start of a block until it ends.
inline std::vector<std::vector<unsigned char>> zolRenderTone(zolTestTone& tone, unsigned int rate,
                                                             unsigned int bits, bool stereo, int blockBytes) {
    zolRenderDriver render;
    zolSpeaker speaker;
    std::vector<std::vector<unsigned char>> blocks;
    if (speaker.open(&render, rate, bits, stereo, 0, 4) != 0) return blocks;
    if (speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL) < 0) return blocks;
    while (speaker.playingChannelSounds() > 0 && blocks.size() < 10000) {
        std::vector<unsigned char> block(static_cast<size_t>(blockBytes));
        render.render(block.data(), blockBytes);
        blocks.push_back(block);
    }
    speaker.close();
    return blocks;
}

#endif

// The output the sound targets play into: a render driver, so that a block is mixed on the
// fuzzing thread, at once, with nothing else running.
#ifndef ZOL_FUZZ_PLAYBACK_HPP
#define ZOL_FUZZ_PLAYBACK_HPP

#include "zol.hpp"

namespace zolFuzz {

inline void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Plays a loaded sound twice, at its natural rate and looping fast, for four blocks, then stops
// every channel: the channels must not outlive the sound's data.
inline void playFourBlocks(zolSound& sound) {
    struct Output {
        Output() { opened = speaker.open(&driver, 22050, 16, true, 0, 2) == ZOL_OK; }
        zolRenderDriver driver;
        zolSpeaker speaker;
        bool opened;
    };
    static Output out;
    require(out.opened);
    out.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    sound.loop(true);
    sound.speed(700);
    out.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    static unsigned char block[2048];
    for (int i = 0; i < 4; ++i) out.driver.render(block, sizeof block);
    out.speaker.stopSounds();
}

} // namespace zolFuzz

#endif

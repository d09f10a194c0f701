// Contract: for any bytes, the memory loader returns a result code without reading outside
// the image or leaking, and whatever it loads (PCM in place, MS-ADPCM decoded) plays through
// the mixer, at the natural rate and looping fast, without reading past its samples.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#include "zol.hpp"

namespace {

struct Output {
    Output() { opened = speaker.open(&driver, 22050, 16, true, 0, 2) == 0; }
    zolRenderDriver driver;
    zolSpeaker speaker;
    bool opened;
};

Output& output() {
    static Output shared;
    return shared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT_MAX) return 0;
    zolSound sound;
    // libFuzzer's buffer is exactly size bytes long, so any read past it is reported.
    if (sound.load(const_cast<uint8_t*>(data), static_cast<unsigned int>(size), 0) != 0) {
        if (sound.loaded()) __builtin_trap(); // a failed load must leave the sound empty
        return 0;
    }
    Output& out = output();
    if (!out.opened) __builtin_trap();
    out.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    sound.loop(true);
    sound.speed(700);
    out.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    static unsigned char block[2048];
    for (int i = 0; i < 4; ++i) out.driver.render(block, sizeof block);
    out.speaker.stopSounds(); // the channels must not outlive the sound's data
    return 0;
}

// Contract: for any bytes, the memory loader returns a result code without reading outside
// the image or leaking, and whatever it loads (PCM in place, MS-ADPCM decoded) plays through
// the mixer, at the natural rate and looping fast, without reading past its samples.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#include "zolFuzzPlayback.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT_MAX) return 0;
    zolSound sound;
    // libFuzzer's buffer is exactly size bytes long, so any read past it is reported.
    if (sound.load(const_cast<uint8_t*>(data), static_cast<unsigned int>(size), 0) != ZOL_OK) {
        zolFuzz::require(!sound.loaded()); // a failed load must leave the sound empty
        return 0;
    }
    zolFuzz::playFourBlocks(sound);
    return 0;
}

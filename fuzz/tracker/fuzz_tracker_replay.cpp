// Contract: whatever module an input loads as, its replay at an extreme output rate never reads
// a voice outside its block or the module's sample bank, never divides by zero or overflows
// (the sanitizers watch), and a single pass ends.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "asset/zolTrackerModule.hpp"
#include "channel/zolModReplay.hpp"
#include "zolConstants.h"
#include "zolFuzzPlayback.hpp"
#include "zolSpeaker.hpp"

using zolFuzz::require;

namespace {
// Enough for any pass a fuzzed module plays in reasonable time; a longer one is cut here.
constexpr unsigned int tickLimit = 20000;
constexpr unsigned int framesLimit = 1u << 22;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* image = static_cast<unsigned char*>(malloc(size ? size : 1));
    if (!image) return 0;
    memcpy(image, data, size);
    std::unique_ptr<zolTrackerModule> module;
    if (zolLoadTrackerModule(image, size, module) == ZOL_OK) {
        static zolModReplay replay;
        static unsigned long long steps[zolSpeaker::periodCount];
        const unsigned int rate = size % 2 ? 1000 : 192000;
        zolBuildReplaySteps(rate, steps);
        replay.start(*module, rate, steps, true);
        uint64_t frames = 0;
        for (unsigned int ticks = 0; ticks < tickLimit && frames < framesLimit && replay.tick(); ++ticks) {
            frames += replay.tickFrames();
            for (unsigned int t = 0; t < replay.trackCount(); ++t) {
                zolReplayVoice& v = replay.voice(t);
                require(v.volume <= zolTrackerModule::maxVolume);
                for (unsigned int left = replay.tickFrames(); left > 0;) {
                    const unsigned int count = v.stretch(left);
                    if (count == 0) break;
                    require((v.cursor >> 32) < v.blockBytes);
                    require(v.blockStart + v.blockBytes <= module->bank.size());
                    v.advance(count);
                    left -= count;
                }
            }
        }
    }
    free(image);
    return 0;
}

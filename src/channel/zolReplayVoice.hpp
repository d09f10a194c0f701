// One track's voice as the Amiga plays it: a block of signed 8-bit sample bytes, and a pair
// of registers from which the next block is taken whenever the current one ends. A note
// start takes the registers at once; the replay then writes the loop into them, so a sample
// plays once to its end and then repeats its loop, and a sample swapped in without a note is
// heard once the current block ends. A block of one word or less is silence on the Amiga; a
// tracker's block sounds from one frame on (shortestSounding). The quality modes,
// and every mode for a 16-bit sample, read the same frames at 16 bits from a wide copy beside
// the bytes (zolPutWideFrame).
#ifndef ZOL_CHANNEL_REPLAY_VOICE_HPP
#define ZOL_CHANNEL_REPLAY_VOICE_HPP

#include <stddef.h>
#include <stdint.h>

#include "asset/zolWideSamples.hpp"

struct zolReplayVoice {
    const unsigned char* image = nullptr;
    size_t imageSize = 0;
    const unsigned char* wide = nullptr; // imageSize frames at 16 bits, or null when none was made
    bool sixteenBit = false;             // the sample playing has more than 8 bits: every mode reads wide
    uint32_t shortestSounding = 3;       // bytes of the shortest block that is not silence
    // Registers: byte offset into the image, length in bytes (within the image), and the
    // first byte of the sample they belong to.
    size_t nextStart = 0;
    uint32_t nextBytes = 0;
    size_t nextBase = 0;
    // The block playing now, and the read position in it, 32.32 frames.
    size_t blockStart = 0;
    uint32_t blockBytes = 0;
    size_t blockBase = 0;
    uint64_t cursor = 0;
    bool dmaOn = false;    // the voice runs; a silent voice waits for its registers
    bool sounding = false; // a block of more than one word is playing
    uint64_t step = 0;     // 32.32 source frames per output frame
    unsigned int period = 0;
    unsigned int volume = 0;
    unsigned int starts = 0; // notes and retriggers so far

    void setRegisters(size_t start, size_t bytes, size_t base) {
        // Only what lies inside the image is ever played.
        const size_t available = start < imageSize ? imageSize - start : 0;
        nextStart = start;
        nextBytes = static_cast<uint32_t>(bytes < available ? bytes : available);
        nextBase = base;
        // A voice idling on a one-word block reaches its end at once.
        if (dmaOn && !sounding) takeRegisters();
    }
    void restart() {
        ++starts;
        dmaOn = true;
        cursor = 0;
        takeRegisters();
    }
    // Silent until the next restart.
    void stop() {
        dmaOn = false;
        sounding = false;
    }
    void takeRegisters() {
        blockStart = nextStart;
        blockBytes = nextBytes;
        blockBase = nextBase;
        sounding = blockBytes >= shortestSounding;
    }
    // Frames from the first byte of the sample that is playing.
    uint64_t samplePosition() const { return blockStart - blockBase + (cursor >> 32); }

    // The frames, at most frames, that the block playing from the cursor on still gives, frame
    // i reading byte (cursor + i x step) >> 32 of it; at a block's end the registers give the
    // next block. 0 once the voice is silent.
    unsigned int stretch(unsigned int frames) {
        while (sounding) {
            const uint64_t end = static_cast<uint64_t>(blockBytes) << 32;
            if (cursor >= end) {
                cursor -= end;
                takeRegisters();
                continue;
            }
            const uint64_t remaining = end - cursor;
            uint64_t count = frames;
            // Most stretches end with the frames asked for, well inside the block: a
            // multiply tells, and only a stretch that reaches the block's end divides.
            const bool fits = step < (uint64_t(1) << 40) && count < (1u << 24) && (count - 1) * step < remaining;
            if (step != 0 && !fits) {
                const uint64_t reach = (remaining + step - 1) / step;
                if (reach < count) count = reach;
            }
            return static_cast<unsigned int>(count);
        }
        return 0;
    }
    void advance(unsigned int frames) { cursor += frames * step; }
    const unsigned char* block() const { return image + blockStart; }
};

#endif

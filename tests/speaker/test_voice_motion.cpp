// A still virtual voice's position, found from the frames mixed since it was left, against the
// render loop's own steps over the same frames split into sub-blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "speaker/zolMixer.hpp"
#include "speaker/zolVirtualVoices.hpp"

namespace {
struct Walk {
    uint64_t position;
    bool ended;
    uint64_t endedAfter; // frames played before the end was found
};

// zolMixer::renderAt's loop, called once per piece of at most piece frames.
Walk renderLoop(const zolVoiceMotion& m, uint64_t frames, uint64_t piece) {
    uint64_t p = m.position;
    uint64_t done = 0;
    while (done < frames) {
        const uint64_t callEnd = std::min(frames, done + piece);
        while (done < callEnd) {
            if (p >= m.end) p -= m.loopLength;
            if (p >= m.end) return {p, true, done};
            const uint64_t rest = callEnd - done;
            const uint64_t ahead = m.end - p;
            uint64_t count = rest;
            if (rest * m.step >= ahead) count = (ahead + m.step - 1) / m.step;
            p += count * m.step;
            done += count;
        }
    }
    return {p, false, 0};
}

void expectSameWalk(const zolVoiceMotion& m, uint64_t frames, uint64_t piece) {
    const Walk walk = renderLoop(m, frames, piece);
    const uint64_t toEnd = m.framesToEnd();
    SCOPED_TRACE(::testing::Message() << "position " << m.position << " step " << m.step << " end " << m.end
                                      << " loop " << m.loopLength << " frames " << frames << " piece " << piece);
    if (walk.ended) {
        ASSERT_EQ(walk.endedAfter, toEnd);
        ASSERT_EQ(walk.position, m.endPosition());
    } else {
        ASSERT_TRUE(toEnd == zolVoiceMotion::never || toEnd >= frames);
        ASSERT_EQ(walk.position, m.after(frames));
    }
}

zolVoiceMotion motion(uint64_t position, uint64_t step, uint64_t end, uint64_t loopLength) {
    zolVoiceMotion m{};
    m.position = position;
    m.step = step;
    m.end = end;
    m.loopLength = loopLength;
    return m;
}
} // namespace

// The cases where the loop's steps are easy to get wrong: a wrap or an end on the last frame
// of a block (found only at the next one), a start before a loop region or past the end, a
// step equal to the loop, no step, and frames whose product with the step outgrows 64 bits.
TEST(VoiceMotion, MatchesTheRenderLoopOverEveryEdge) {
    const zolVoiceMotion cases[] = {
        motion(8, 3, 10, 4),                           // wraps every frame or two
        motion(0, 256, 2000 << 8, 0),                  // ends on a whole frame
        motion(100, 300, 2000 << 8, 0),                // ends within a step
        motion(0, 333, 6000 << 8, 4000 << 8),          // reaches a region from before it
        motion(7000 << 8, 256, 6000 << 8, 4000 << 8),  // past the end: wraps back once
        motion(11000 << 8, 256, 6000 << 8, 4000 << 8), // past the end and the loop: ends at once
        motion(0, 4000 << 8, 6000 << 8, 4000 << 8),    // a step as long as the loop
        motion(500, 0, 6000 << 8, 0),                  // no step: never ends
        motion(0, 256, 0, 0),                          // no data: ends at once
        motion(5ull << 40, (1ull << 40) + 12345, (3ull << 50) + 7, (1ull << 50) + 3), // 2^65 frames x step
    };
    for (const zolVoiceMotion& m : cases) {
        const uint64_t toEnd = m.framesToEnd();
        std::vector<uint64_t> frames = {0, 1, 2, 3, 255, 256, 257, 1000, 4096, 30000};
        if (toEnd != zolVoiceMotion::never)
            for (uint64_t near : {toEnd, toEnd + 1})
                if (near > 0) frames.push_back(near - 1);
        if (m.step > (1ull << 39)) frames.push_back(1ull << 25);
        for (uint64_t n : frames)
            for (uint64_t piece : {1ull, 7ull, 256ull, 4096ull}) {
                if (n > 40000 && piece < 4096) continue; // the walk is slow in small pieces
                expectSameWalk(m, n, piece);
            }
    }
}

// Random motions of both precisions, kept where the mixer keeps them (zolMixer::motionOf).
TEST(VoiceMotion, MatchesTheRenderLoopOnRandomVoices) {
    std::mt19937_64 random(28);
    unsigned int kept = 0;
    for (unsigned int i = 0; kept < 3000; ++i) {
        const bool fine = i % 2 == 1;
        const unsigned int shift = fine ? 32 : 8;
        const uint64_t frames = 1 + random() % 20000;
        const uint64_t end = (frames << shift) - (random() % 2 ? random() % (1ull << shift) : 0);
        const bool looping = random() % 3 != 0;
        const uint64_t loopLength = looping ? 1 + random() % end : 0;
        const uint64_t step = random() % 4 == 0 ? random() % (4ull << shift) : random() % (1ull << (shift + 1));
        const uint64_t position = random() % 8 == 0 ? end + random() % (end + 1) : random() % (end + 1);
        const zolVoiceMotion m = motion(position, step, end, loopLength);
        const uint64_t top = fine ? zolMixFinePositionLimit : 1ull << 32;
        if (m.end + m.step > top || (loopLength != 0 && step > loopLength)) continue;
        ++kept;
        const uint64_t n = random() % 50000;
        expectSameWalk(m, n, fine ? 256 : 1 + random() % 2000);
    }
}

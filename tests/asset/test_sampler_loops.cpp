// The first forward loop of a sampler (smpl) chunk becomes the sound's loop region, wherever
// the chunk lies; loops that do not fit the data are ignored and the whole sound loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soundTestSupport.hpp"

using namespace zolWave;
using soundTest::ExactImage;

namespace {

struct Loop {
    uint32_t type, start, last; // last: the final frame played, as the chunk stores it
};

Bytes samplerChunk(const std::vector<Loop>& loops, uint32_t declaredLoops) {
    Bytes body;
    for (int field = 0; field < 7; ++field) put32(body, field == 3 ? 60 : 0); // unity note 60
    put32(body, declaredLoops);
    put32(body, 0);
    for (const Loop& loop : loops) {
        put32(body, 0);
        put32(body, loop.type);
        put32(body, loop.start);
        put32(body, loop.last);
        put32(body, 0);
        put32(body, 0);
    }
    return chunk("smpl", body);
}

Bytes sampler(const std::vector<Loop>& loops) { return samplerChunk(loops, static_cast<uint32_t>(loops.size())); }

Bytes bodyOf(const Bytes& chunk) { return Bytes(chunk.begin() + 8, chunk.end()); }

struct LoopCase {
    std::string name;
    std::vector<Bytes> chunks; // after the fmt chunk of 16-bit mono data
    unsigned int loopStart, loopEnd;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

std::vector<LoopCase> loopCases() {
    const Bytes data = chunk("data", pattern(100)); // 50 frames
    return {
        {"AfterTheData", {data, sampler({{0, 10, 19}})}, 10, 20},
        {"BeforeTheData", {sampler({{0, 10, 19}}), data}, 10, 20},
        {"AfterTheDataAndAList", {data, chunk("LIST", pattern(5), true), sampler({{0, 3, 49}})}, 3, 50},
        {"FirstForwardLoop", {data, sampler({{1, 1, 2}, {2, 3, 4}, {0, 5, 6}, {0, 7, 8}})}, 5, 7},
        {"FirstSamplerChunk", {sampler({{0, 1, 2}}), data, sampler({{0, 3, 4}})}, 1, 3},
        {"OneFrameLoop", {data, sampler({{0, 49, 49}})}, 49, 50},
        {"NoForwardLoop", {data, sampler({{1, 1, 2}})}, 0, 50},
        {"EndPastTheData", {data, sampler({{0, 10, 50}})}, 0, 50},
        {"StartAfterEnd", {data, sampler({{0, 20, 10}})}, 0, 50},
        {"EndAtTheLargestCount", {data, sampler({{0, 0, 0xFFFFFFFFu}})}, 0, 50},
        {"MoreLoopsDeclaredThanStored", {data, samplerChunk({{0, 4, 5}}, 1000)}, 4, 6},
        {"LoopRecordsCutOff", {data, samplerChunk({}, 1)}, 0, 50},
        {"ChunkShorterThanItsFields", {data, chunk("smpl", pattern(20))}, 0, 50},
        // The chunk claims more than the image holds: the loop itself is still whole.
        {"ChunkCutOffAfterItsLoop", {data, chunkWithSize("smpl", 200, bodyOf(sampler({{0, 2, 3}})))}, 2, 4},
    };
}

class SamplerLoops : public ::testing::TestWithParam<LoopCase> {};

void expectRegion(const zolSound& sound, const LoopCase& c) {
    ASSERT_TRUE(sound.loaded());
    EXPECT_EQ(sound.frames(), 50u);
    EXPECT_EQ(sound.loopStart(), c.loopStart);
    EXPECT_EQ(sound.loopEnd(), c.loopEnd);
}

TEST_P(SamplerLoops, SetTheRegionFromMemoryAndFromAFile) {
    const LoopCase& c = GetParam();
    std::vector<Bytes> chunks{chunk("fmt ", pcmFormat(1, 22050, 16))};
    chunks.insert(chunks.end(), c.chunks.begin(), c.chunks.end());
    const Bytes wave = image(chunks);
    ExactImage exact(wave);
    zolSound sound;
    EXPECT_EQ(sound.load(exact.bytes.get(), exact.size, 0), 0);
    expectRegion(sound, c);
    EXPECT_EQ(sound.load(soundTest::TempFile(c.name, wave).c_str(), 0), 0);
    expectRegion(sound, c);
}

INSTANTIATE_TEST_SUITE_P(Chunks, SamplerLoops, ::testing::ValuesIn(loopCases()),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

} // namespace

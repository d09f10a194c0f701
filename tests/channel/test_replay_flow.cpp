// The song's course through breaks, pattern loops and row delays on one row, as ProTracker 2
// takes them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "channel/zolModReplay.hpp"
#include "zolModBuilder.hpp"

namespace {
constexpr unsigned int tracks = 4;

// The order and row of every row read, the first limit of them.
std::vector<std::pair<unsigned int, unsigned int>> rowsRead(const std::vector<unsigned char>& image, size_t limit) {
    zolModReplay replay;
    replay.start(zolModSong::of(image.data(), image.size()), 44100, nullptr, true);
    std::vector<std::pair<unsigned int, unsigned int>> read;
    unsigned int lastTick = ~0u;
    while (read.size() < limit && replay.tick()) {
        if (replay.tickInRow() == 0 && lastTick != 0) read.emplace_back(replay.order(), replay.row());
        lastTick = replay.tickInRow();
    }
    return read;
}

// Row 0 of order 0 plays twice (EE1) and breaks to row 5 of order 1 (D05); E60 on it sets the
// loop's start again on the repeat, where the song already stands at row 5, so E61 on row 6
// loops back to row 5, not to row 0.
TEST(ReplayFlow, ALoopStartSetOnADelayedRowsRepeatIsWhereTheBreakWent) {
    ModSpec spec;
    spec.songLength = 2;
    spec.orders = {0, 1};
    spec.samples = {{32, 0, 64, 0, 0}};
    std::vector<unsigned char> image = buildMod(spec);
    setCell(image, tracks, 0, 0, 1, 0, 0, 0xE, 0xE1);
    setCell(image, tracks, 0, 0, 2, 0, 0, 0xE, 0x60);
    setCell(image, tracks, 0, 0, 3, 0, 0, 0xD, 0x05);
    setCell(image, tracks, 1, 6, 2, 0, 0, 0xE, 0x61);
    const std::vector<std::pair<unsigned int, unsigned int>> expected = {{0, 0}, {1, 6}, {1, 5}, {1, 6}, {1, 7}};
    EXPECT_EQ(rowsRead(image, expected.size()), expected);
}
} // namespace

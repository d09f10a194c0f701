// EFx (invert loop): which loop bytes the replay inverts, and when, as ProTracker 2 does it:
// every tick each track adds its speed's table value and inverts the loop's next byte once the
// sum reaches 128 (EFx on a row's first tick also sets the speed and steps once more); a sample
// number restarts at the loop's start; inverted bytes stay inverted. It writes only into the
// copy of the image it is given.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "channel/zolModReplay.hpp"
#include "zolModBuilder.hpp"

namespace {
constexpr unsigned int tracks = 4;
constexpr size_t loopStartByte = 16, loopBytes = 16; // of the sample's 64

// One pattern: sample 1 (64 bytes, a 16-byte loop from byte 16) played on track 0 of row 0
// with EFx, at speed 6; with an empty sample first, sample 1 is empty and those bytes are
// sample 2's.
std::vector<unsigned char> invertingModule(unsigned int x, bool emptySampleFirst = false) {
    ModSpec spec;
    spec.orders = {0};
    if (emptySampleFirst) spec.samples.push_back({0, 0, 64, loopStartByte / 2, loopBytes / 2});
    spec.samples.push_back({32, 0, 64, loopStartByte / 2, loopBytes / 2});
    std::vector<unsigned char> image = buildMod(spec);
    setCell(image, tracks, 0, 0, 0, 428, 1, 0xE, 0xF0 | x);
    return image;
}

class InvertLoop : public ::testing::Test {
protected:
    // Starts the replay of image on a copy of it.
    void start(const std::vector<unsigned char>& module) {
        image = module;
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[image.size()]);
        std::copy(image.begin(), image.end(), buffer.get());
        copy = buffer.get();
        replay.swapImageCopy(std::move(buffer));
        song = zolModSong::of(image.data(), image.size());
        replay.start(song, 44100, nullptr, false);
    }
    void ticks(unsigned int n) {
        for (unsigned int i = 0; i < n; ++i) ASSERT_TRUE(replay.tick());
    }
    // The loop bytes (0..15) that differ from the module's, checking that they are inverted and
    // that nothing else changed.
    std::set<size_t> invertedLoopBytes() const {
        const size_t sample = image.size() - 64;
        std::set<size_t> inverted;
        for (size_t i = 0; i < image.size(); ++i) {
            if (copy[i] == image[i]) continue;
            EXPECT_EQ(copy[i], static_cast<unsigned char>(~image[i])) << "byte " << i;
            EXPECT_TRUE(i >= sample + loopStartByte && i < sample + loopStartByte + loopBytes) << "byte " << i;
            inverted.insert(i - sample - loopStartByte);
        }
        return inverted;
    }

    std::vector<unsigned char> image;
    unsigned char* copy = nullptr;
    zolModSong song;
    zolModReplay replay;
};

TEST_F(InvertLoop, StepsAtTheSpeedOfItsTableAndWrapsAtTheLoopEnd) {
    start(invertingModule(0xD)); // 43 a step: a byte every third step
    ticks(2);
    EXPECT_EQ(invertedLoopBytes(), std::set<size_t>{}); // EFx's step (the row's own came before the speed), tick 1's
    ticks(1);
    EXPECT_EQ(invertedLoopBytes(), std::set<size_t>{1}); // the loop's start is passed over first
    ticks(3);
    EXPECT_EQ(invertedLoopBytes(), (std::set<size_t>{1, 2}));
    // Eight rows: 48 steps, 16 bytes; the last one wraps to the loop's first byte.
    ticks(6 * 7);
    EXPECT_EQ(invertedLoopBytes().size(), loopBytes);
    ticks(3); // the 17th turns byte 1 back
    EXPECT_EQ(invertedLoopBytes().count(1), 0u);
    EXPECT_EQ(invertedLoopBytes().size(), loopBytes - 1);
}

TEST_F(InvertLoop, ASampleNumberRestartsAtTheLoopStartAndEf0Stops) {
    std::vector<unsigned char> module = invertingModule(0xF); // every step
    setCell(module, tracks, 0, 1, 0, 428, 1, 0, 0); // the sample again, no effect
    setCell(module, tracks, 0, 2, 0, 0, 0, 0xE, 0xF0);
    start(module);
    ticks(6); // EFx's step on tick 0 (the row's own comes before the speed is set), then 5
    EXPECT_EQ(invertedLoopBytes(), (std::set<size_t>{1, 2, 3, 4, 5, 6}));
    ticks(1); // row 1: the sample number sends the next step to byte 1, which turns back
    EXPECT_EQ(invertedLoopBytes(), (std::set<size_t>{2, 3, 4, 5, 6}));
    ticks(5); // and bytes 2..6 too
    EXPECT_EQ(invertedLoopBytes(), std::set<size_t>{});
    ticks(12); // row 2's own step comes before its EF0
    EXPECT_EQ(invertedLoopBytes(), std::set<size_t>{7});
}

TEST_F(InvertLoop, WritesNothingWithoutACopyOrForAnEmptySample) {
    start(invertingModule(0xF, true)); // its loop would be the next sample's first two bytes
    ticks(3);
    EXPECT_EQ(invertedLoopBytes(), std::set<size_t>{});

    const std::vector<unsigned char> module = invertingModule(0xF);
    zolModReplay uncopied;
    uncopied.start(zolModSong::of(module.data(), module.size()), 44100, nullptr, false);
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(uncopied.tick());
    EXPECT_EQ(uncopied.voice(0).image, module.data()); // it plays the module itself, unchanged
}

TEST(InvertLoopSongs, AreThoseWhoseOrderTablePlaysAnEfxAboveZero) {
    std::vector<unsigned char> module = invertingModule(0x1);
    EXPECT_TRUE(zolModSong::of(module.data(), module.size()).invertsLoops());
    setCell(module, tracks, 0, 0, 0, 428, 1, 0xE, 0xF0);
    EXPECT_FALSE(zolModSong::of(module.data(), module.size()).invertsLoops());
    // In a pattern that the order table does not play.
    ModSpec spec;
    spec.orders = {0};
    spec.patterns = 2;
    spec.samples = {{32, 0, 64, 8, 8}};
    std::vector<unsigned char> unplayed = buildMod(spec);
    setCell(unplayed, tracks, 1, 3, 2, 0, 0, 0xE, 0xF8);
    EXPECT_FALSE(zolModSong::of(unplayed.data(), unplayed.size()).invertsLoops());
    unplayed[952] = 1;
    EXPECT_TRUE(zolModSong::of(unplayed.data(), unplayed.size()).invertsLoops());
}
} // namespace

// S3M modules through zolMusic and the speaker: every load entry, one pass as long as
// openmpt123's, and the replay's sound.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "trackerPassLength.hpp"
#include "zol.hpp"

namespace {

const std::string fixtures = std::string(ZOL_TRACKER_FIXTURES) + "/";

std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Passes as `openmpt123 --info NAME` gives them (trackerPassLength.hpp).
const TrackerPass passes[] = {
    {"AdlibZeroVolumeNote.s3m", 7680, 125}, {"LoopReset.s3m", 8799, 125},     {"NOP.s3m", 7680, 125},
    {"OxxMemory.s3m", 17447, 125},          {"ParamMemory.s3m", 17583, 100},  {"PatternDelaysRetrig.s3m", 1080, 125},
    {"PeriodLimit.s3m", 27503, 40},         {"PortaSmpChange.s3m", 7680, 125}, {"VibratoTypeChange.s3m", 4350, 125},
    {"weirdloop.s3m", 3181, 125},
};

TEST(TrackerMusic, S3mPassLastsAsOpenmptPlaysIt) {
    expectPassesLastAsOpenmptPlaysThem(fixtures, passes);
}

TEST(TrackerMusic, EveryEntryLoadsAnS3mOrAnXm) {
    std::vector<unsigned char> s3m = readAll(fixtures + "ParamMemory.s3m");
    for (unsigned int flags : {0u, static_cast<unsigned int>(ZOL_LOAD_COPY)}) {
        zolMusic music;
        ASSERT_EQ(music.load(s3m.data(), static_cast<unsigned int>(s3m.size()), flags), ZOL_OK);
        EXPECT_EQ(music.tracks(), 2u);
        EXPECT_EQ(music.songLength(), 2u);
        EXPECT_EQ(music.patterns(), 2u);
    }
    // A file shorter than a MOD's header.
    zolMusic small;
    EXPECT_EQ(small.load((fixtures + "NOP.s3m").c_str(), 0), ZOL_OK);
    EXPECT_EQ(small.tracks(), 1u);
    std::vector<unsigned char> xm = readAll(fixtures + "PatLoop-Various.xm");
    for (unsigned int flags : {0u, static_cast<unsigned int>(ZOL_LOAD_COPY)}) {
        zolMusic music;
        ASSERT_EQ(music.load(xm.data(), static_cast<unsigned int>(xm.size()), flags), ZOL_OK);
        EXPECT_EQ(music.tracks(), 4u);
        EXPECT_EQ(music.songLength(), 8u);
        EXPECT_EQ(music.patterns(), 8u);
    }
    zolMusic fromFile;
    ASSERT_EQ(fromFile.load((fixtures + "PatLoop-Various.xm").c_str(), 0), ZOL_OK);
    EXPECT_EQ(fromFile.tracks(), 4u);
    // An XM of a version before 0x0102 is no XM, nor a MOD.
    xm[58] = 0x01;
    zolMusic music;
    EXPECT_NE(music.load(xm.data(), static_cast<unsigned int>(xm.size()), 0), ZOL_OK);
    EXPECT_FALSE(music.loaded());
    // An S3M whose tables are cut is malformed, not taken for a MOD.
    s3m.resize(0x62);
    EXPECT_EQ(music.load(s3m.data(), static_cast<unsigned int>(s3m.size()), 0), ZOL_ERROR_MALFORMED);
}

// PortaSmpChange's two tracks sit left and right (its default pans): the replay plays them,
// with or without ZOL_PLAY_REPLAY, for the pass's length and on both sides, unequally.
TEST(TrackerMusic, S3mPlaysItsPassOnBothSides) {
    const unsigned int rate = 22050;
    zolRenderDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, rate, 16, true, 1, 0), ZOL_OK);
    zolMusic music;
    ASSERT_EQ(music.load((fixtures + "PortaSmpChange.s3m").c_str(), 0), ZOL_OK);
    const unsigned long long frames = music.duration(rate);
    for (unsigned int replay : {0u, static_cast<unsigned int>(ZOL_PLAY_REPLAY)}) {
        SCOPED_TRACE(replay);
        ASSERT_GE(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_ONCE | replay), 0);
        std::vector<int16_t> block(2 * 1024);
        double left = 0, right = 0;
        unsigned long long played = 0;
        while (speaker.playingChannelMusics() > 0 && played < 2 * frames) {
            ASSERT_EQ(driver.render(reinterpret_cast<unsigned char*>(block.data()), static_cast<int>(block.size() * 2)), 0);
            for (size_t i = 0; i < block.size(); i += 2) {
                left += std::abs(block[i]);
                right += std::abs(block[i + 1]);
            }
            played += block.size() / 2;
        }
        EXPECT_NEAR(static_cast<double>(played), static_cast<double>(frames), 2048.0);
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
        EXPECT_NE(left, right);
    }
    speaker.close();
}

// Test modules that stay quiet when played as ST3 plays them: one track plays the quirk, the
// other its inverse. Played wrong they are as loud as a tune (PortaSmpChange: RMS 0.12 of
// full scale); OxxMemory with its offsets added up, as ProTracker does, gave 0.005.
TEST(TrackerMusic, S3mQuirkModulesStayQuiet) {
    const unsigned int rate = 44100;
    for (const char* name : {"OxxMemory.s3m", "ParamMemory.s3m", "VibratoTypeChange.s3m"}) {
        SCOPED_TRACE(name);
        zolRenderDriver driver;
        zolSpeaker speaker;
        ASSERT_EQ(speaker.open(&driver, rate, 16, true, 1, 0), ZOL_OK);
        zolMusic music;
        ASSERT_EQ(music.load((fixtures + name).c_str(), 0), ZOL_OK);
        ASSERT_GE(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_ONCE), 0);
        std::vector<int16_t> block(2 * 1024);
        double squares = 0;
        unsigned long long samples = 0;
        while (speaker.playingChannelMusics() > 0 && samples < 2ull * 60 * rate) {
            ASSERT_EQ(driver.render(reinterpret_cast<unsigned char*>(block.data()), static_cast<int>(block.size() * 2)), 0);
            for (int16_t v : block) squares += (v / 32768.0) * (v / 32768.0);
            samples += block.size();
        }
        EXPECT_LT(std::sqrt(squares / static_cast<double>(samples)), 0.003);
        speaker.close();
    }
}

} // namespace

// What a load does to a sound beyond its samples: settings kept, rates reset, old data released,
// and an empty sound after any failure.
#include <gtest/gtest.h>

#include "soundTestSupport.hpp"

using namespace zolWave;
using soundTest::ExactImage;

namespace {

Bytes pcmImage(unsigned int rate, unsigned int bits, const Bytes& body) {
    return image({chunk("fmt ", pcmFormat(1, rate, bits)), chunk("data", body)});
}

TEST(SoundLoad, ResetsRatesAndKeepsTheHostsSettings) {
    zolSound sound;
    sound.volume(40);
    sound.pan(10);
    sound.loop(true);
    sound.maxplaybacks(3);
    sound.speed(300);
    ExactImage image(pcmImage(22050, 16, pattern(100)));
    ASSERT_EQ(sound.load(image.bytes.get(), image.size, ZOL_LOAD_COPY), 0);
    EXPECT_EQ(sound.frequency(), 22050u);
    EXPECT_EQ(sound.speed(), 128u);
    EXPECT_EQ(sound.volume(), 40u);
    EXPECT_EQ(sound.pan(), 10u);
    EXPECT_TRUE(sound.loop());
    EXPECT_EQ(sound.maxplaybacks(), 3);
    sound.frequency(11025);
    EXPECT_EQ(sound.speed(), 64u);
    sound.frequency(44100);
    EXPECT_EQ(sound.speed(), 256u);
    sound.speed(64);
    EXPECT_EQ(sound.frequency(), 11025u);
}

TEST(SoundLoad, LoopRegionsStayInsideTheDataAndEachLoadClearsThem) {
    zolSound sound;
    sound.loopRegion(1, 2); // nothing loaded: no data to hold a region
    EXPECT_EQ(sound.loopStart(), 0u);
    ExactImage image(pcmImage(22050, 8, pattern(50)));
    ASSERT_EQ(sound.load(image.bytes.get(), image.size, 0), 0);
    EXPECT_EQ(sound.loopEnd(), 50u);
    struct Case {
        unsigned int start, end, expectStart, expectEnd;
    };
    const Case cases[] = {{10, 20, 10, 20}, {0, 50, 0, 50}, {49, 50, 49, 50}, {10, 51, 0, 50},
                          {20, 20, 0, 50},  {30, 20, 0, 50}, {0, 0, 0, 50}};
    for (const Case& c : cases) {
        sound.loopRegion(10, 20);
        sound.loopRegion(c.start, c.end);
        EXPECT_EQ(sound.loopStart(), c.expectStart) << c.start << ".." << c.end;
        EXPECT_EQ(sound.loopEnd(), c.expectEnd) << c.start << ".." << c.end;
    }
    sound.loopRegion(10, 20);
    ASSERT_EQ(sound.load(image.bytes.get(), image.size, 0), 0);
    EXPECT_EQ(sound.loopStart(), 0u);
    EXPECT_EQ(sound.loopEnd(), 50u);
}

TEST(SoundLoad, FailedLoadKeepsRatesAndLeavesTheSoundEmpty) {
    zolSound sound;
    ExactImage good(pcmImage(22050, 8, pattern(100)));
    ASSERT_EQ(sound.load(good.bytes.get(), good.size, ZOL_LOAD_COPY), 0);
    sound.frequency(8000);
    ExactImage bad(pcmImage(44100, 12, pattern(100)));
    EXPECT_EQ(sound.load(bad.bytes.get(), bad.size, ZOL_LOAD_COPY), -100);
    EXPECT_FALSE(sound.loaded());
    EXPECT_FALSE(zolTestAccess::ownsData(sound));
    EXPECT_EQ(sound.frequency(), 8000u);
    EXPECT_EQ(sound.speed(), 46u);
}

TEST(SoundLoad, PlaybackIsRefusedAfterAFailedReload) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 22050, 16, true, 0, 2), 0);
    zolSound sound;
    const soundTest::TempFile file("state_reload", pcmImage(22050, 16, pattern(100)));
    ASSERT_EQ(sound.load(file.c_str(), 0), 0);
    const int channel = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    EXPECT_GE(channel, 0);
    speaker.stopSounds();
    // The first data is released by the reload (the leak checker sees it otherwise).
    EXPECT_EQ(sound.load(soundTest::fixture("no_such_file.wav").c_str(), 0), -200);
    EXPECT_FALSE(sound.loaded());
    EXPECT_EQ(speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL), -1000);
    speaker.close();
}

TEST(SoundLoad, EmptyDataFromMemoryIsALoadedSoundOfNoFrames) {
    for (unsigned int flags : {0u, ZOL_LOAD_COPY}) {
        ExactImage image(pcmImage(22050, 16, {}));
        zolSound sound;
        ASSERT_EQ(sound.load(image.bytes.get(), image.size, flags), 0);
        EXPECT_TRUE(sound.loaded());
        EXPECT_EQ(sound.frames(), 0u);
    }
}

} // namespace

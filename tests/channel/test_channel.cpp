#include <gtest/gtest.h>

#include <vector>

#include "zolRecordingDriver.hpp"
#include "zolTestAccess.hpp"

namespace {
struct OpenSpeaker : ::testing::Test {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    void SetUp() override { ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 2, 4)); }
    zolChannel& music() { return *speaker.channel(0); }
    zolSoundChannel& sound(unsigned int i = 0) { return *zolTestAccess::soundChannel(speaker, i); }
};
} // namespace

using ChannelBase = OpenSpeaker;

TEST_F(ChannelBase, StateMachine) {
    zolChannel& c = sound();
    EXPECT_FALSE(c.playing());
    EXPECT_FALSE(c.paused());
    c.pause();
    c.resume();
    EXPECT_FALSE(c.paused());
    EXPECT_FALSE(c.playing());

    zolTestAccess::play(c, true);
    EXPECT_FALSE(c.playing());
    EXPECT_TRUE(c.paused());
    c.resume();
    EXPECT_TRUE(c.playing());
    c.pause();
    EXPECT_TRUE(c.paused());
    c.stop();
    EXPECT_FALSE(c.playing());
    EXPECT_FALSE(c.paused());
}

TEST_F(ChannelBase, ClampsAndTheBaseVolumeSetterLeavesMixVolume) {
    zolChannel& c = sound();
    c.pan(300);
    EXPECT_EQ(255u, c.pan());
    c.pan(255);
    EXPECT_EQ(255u, c.pan());
    zolTestAccess::setMixVolume(c, 17);
    c.zolChannel::volume(200);
    EXPECT_EQ(64u, zolTestAccess::volumeLevel(c));
    EXPECT_EQ(17u, c.volume());
    c.loop(true);
    EXPECT_TRUE(c.loop());
}

TEST_F(ChannelBase, FrequencyAndSpeedConversions) {
    struct Case { unsigned int base; bool setFrequency; unsigned int value; unsigned int frequency; unsigned int speed; };
    const Case cases[] = {
        {22050, true, 44100, 44100, 256}, {22050, true, 11025, 11025, 64}, {22050, false, 128, 22050, 128},
        {8000, true, 11025, 11025, 176},  {44100, false, 200, 68906, 200}, {44100, true, 68906, 68906, 199},
        {0, true, 11025, 11025, 0},       {0, false, 64, 0, 64},
    };
    for (const Case& c : cases) {
        zolChannel& ch = sound();
        zolTestAccess::setBaseRate(ch, c.base);
        if (c.setFrequency) ch.frequency(c.value); else ch.speed(c.value);
        EXPECT_EQ(c.frequency, ch.frequency()) << c.base << " " << c.value;
        EXPECT_EQ(c.speed, ch.speed()) << c.base << " " << c.value;
    }
}

TEST_F(ChannelBase, RateSettersAlwaysFlagARateChange) {
    static const unsigned char silence[64] = {};
    zolSoundChannel& c = sound();
    for (bool viaFrequency : {true, false}) {
        zolTestAccess::bind(c, silence, 64, true, false, 22050);
        zolTestAccess::play(speaker, c, false);
        driver.pull(8); // the mixer computes the step and clears the flag
        c.stop();
        ASSERT_FALSE(zolTestAccess::rateChanged(c));
        if (viaFrequency) c.frequency(c.frequency()); else c.speed(c.speed());
        EXPECT_TRUE(zolTestAccess::rateChanged(c));
    }
}

TEST_F(ChannelBase, BaseFadesOnAMusicChannelChangeOnlyTheStoredVolume) {
    zolChannel& c = music();
    zolTestAccess::setMixVolume(c, 33);
    c.fadein(0);
    EXPECT_EQ(64u, zolTestAccess::volumeLevel(c));
    EXPECT_EQ(33u, c.volume());
    struct Case { unsigned int from; unsigned int to; };
    for (const Case& f : {Case{64, 2}, Case{47, 1}, Case{23, 0}}) {
        c.volume(f.from);
        const unsigned int mix = c.volume();
        c.fadeout(5000);
        EXPECT_EQ(f.to, zolTestAccess::volumeLevel(c)) << f.from;
        EXPECT_EQ(mix, c.volume());
    }
}

using SoundChannel = OpenSpeaker;

TEST_F(SoundChannel, VolumeFollowsTheSoundGroupVolume) {
    zolChannel& c = sound();
    c.volume(100);
    EXPECT_EQ(64u, zolTestAccess::volumeLevel(c));
    EXPECT_EQ(64u, c.volume());
    speaker.volumeSounds(32);
    EXPECT_EQ(32u, c.volume());
    c.volume(64);
    EXPECT_EQ(32u, c.volume());
    c.volume(1);
    EXPECT_EQ(0u, c.volume());
}

TEST_F(SoundChannel, PositionUnitsByFormat) {
    static unsigned char data[4000];
    struct Case { bool is8Bit; bool isStereo; unsigned int length; unsigned int shift; };
    const Case cases[] = {{true, false, 1000, 8}, {false, false, 500, 9}, {true, true, 500, 9}, {false, true, 250, 10}};
    for (const Case& c : cases) {
        zolSoundChannel& ch = sound();
        zolTestAccess::bind(ch, data, 1000, c.is8Bit, c.isStereo, 22050);
        EXPECT_EQ(c.length, ch.length());
        zolTestAccess::setCursor(ch, (1001u << 8) + 128);
        EXPECT_EQ(((1001u << 8) + 128) >> c.shift, ch.position());
        const int locksBefore = driver.lockCount;
        ch.position(123);
        EXPECT_EQ(123u, ch.position());
        EXPECT_EQ(123u << c.shift, zolTestAccess::cursor(ch));
        EXPECT_EQ(locksBefore + 1, driver.lockCount);
        EXPECT_EQ(0, driver.lockDepth);
    }
}

TEST_F(SoundChannel, FadeInRampsToFullVolume) {
    zolChannel& c = sound();
    speaker.volumeSounds(32);
    c.fadein(0);
    EXPECT_EQ(64u, zolTestAccess::volumeLevel(c));
    EXPECT_EQ(32u, c.volume());
}

TEST_F(SoundChannel, FadeOutLowersInThreeStepsAndKeepsTheLast4096Units) {
    static unsigned char data[40000];
    struct Case { unsigned int volume; unsigned int result; };
    for (const Case& v : {Case{64, 7}, Case{9, 1}, Case{8, 0}}) {
        zolSoundChannel& ch = sound();
        zolTestAccess::bind(ch, data, 10000, false, false, 22050);
        ch.volume(v.volume);
        ch.fadeout(0);
        EXPECT_EQ(v.result, zolTestAccess::volumeLevel(ch)) << v.volume;
        EXPECT_EQ(1808u << 8, zolTestAccess::cursor(ch));
    }
    zolSoundChannel& exact = sound(1);
    zolTestAccess::bind(exact, data, 4096, true, false, 22050);
    exact.fadeout(0);
    EXPECT_EQ(0u, zolTestAccess::cursor(exact));
}

TEST_F(SoundChannel, FadeOutOfAShortSoundStopsItAtTheNextFrameEvenWhenLooping) {
    static unsigned char data[100];
    zolSoundChannel& ch = sound();
    zolTestAccess::bind(ch, data, 100, true, false, 22050);
    ch.loop(true);
    zolTestAccess::play(speaker, ch, false);
    ch.fadeout(0);
    driver.pull(8);
    EXPECT_FALSE(ch.playing());

    static unsigned char longData[5000];
    zolTestAccess::bind(ch, longData, 5000, true, false, 22050);
    ch.volume(64);
    zolTestAccess::play(speaker, ch, false);
    ch.fadeout(0);
    for (int i = 0; i < 20; ++i) driver.pull(2648);
    EXPECT_TRUE(ch.playing());
    EXPECT_EQ(7u, ch.volume());
}

TEST(ChannelCopies, CarryEveryField) {
    // Each kind's copy operations are written by hand; a field left out shows here by name.
    EXPECT_EQ("", zolTestAccess::fieldsLostByCopies(zolTestAccess::soundChannelFields()));
    EXPECT_EQ("", zolTestAccess::fieldsLostByCopies(zolTestAccess::musicChannelFields()));
}

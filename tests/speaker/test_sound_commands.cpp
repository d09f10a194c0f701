#include <gtest/gtest.h>

#include <vector>

#include "zolRecordingDriver.hpp"
#include "zolTestAccess.hpp"

namespace {
struct SoundCommands : ::testing::Test {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    unsigned char samples[64] = {};
    zolSound sound;
    zolSound other;

    void SetUp() override {
        ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 2, 4));
        zolTestAccess::setPcm(sound, samples, 64, true, false, 11025);
        zolTestAccess::setPcm(other, samples + 32, 32, true, false, 11025);
    }
    zolChannel& soundChannel(unsigned int index) { return *speaker.channel(static_cast<int>(2 + index)); }
    void expectBalancedLock() { EXPECT_EQ(0, driver.lockDepth); }
};
} // namespace

TEST(SoundCommandsClosed, RefuseAndCountNothing) {
    zolSpeaker speaker;
    unsigned char samples[8] = {};
    zolSound sound;
    zolTestAccess::setPcm(sound, samples, 8, true, false, 8000);
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSoundFadeIn(&sound, ZOL_PLAY_ANY_CHANNEL, 10));
    speaker.stopSounds();
    speaker.pauseSounds();
    speaker.unpauseSounds();
    EXPECT_EQ(0u, speaker.playingChannelSounds());
    EXPECT_EQ(0u, speaker.playingSoundInstance(&sound));
}

TEST_F(SoundCommands, RefusesSoundsWithoutData) {
    zolSound empty;
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&empty, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(nullptr, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(0, driver.lockCount);
    EXPECT_EQ(0u, speaker.playingSoundInstance(&empty));
    EXPECT_EQ(0u, speaker.playingSoundInstance(nullptr));
}

TEST_F(SoundCommands, StartCopiesTheSoundIntoTheChannel) {
    sound.volume(40);
    sound.pan(200);
    sound.loop(true);
    sound.frequency(22050);
    ASSERT_EQ(2, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | 3));
    expectBalancedLock();
    zolSoundChannel& c = *zolTestAccess::soundChannel(speaker, 0);
    EXPECT_TRUE(c.playing());
    EXPECT_EQ(40u, c.volume());
    EXPECT_EQ(200u, c.pan());
    EXPECT_TRUE(c.loop());
    EXPECT_EQ(22050u, c.frequency());
    EXPECT_EQ(256u, c.speed());
    EXPECT_EQ(11025u, zolTestAccess::baseRate(c));
    EXPECT_EQ(64u << 8, zolTestAccess::end(c));
    EXPECT_EQ(64u, c.length());
    EXPECT_TRUE(zolTestAccess::rateChanged(c));
    // Later changes to the sound reach only later playbacks.
    sound.volume(10);
    EXPECT_EQ(40u, c.volume());
}

TEST_F(SoundCommands, AnyChannelWithoutALimitTakesTheLowestFree) {
    EXPECT_EQ(2, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(3, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    soundChannel(0).stop();
    EXPECT_EQ(2, speaker.playSound(&other, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(4, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(5, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    expectBalancedLock();
    EXPECT_EQ(4u, speaker.playingChannelSounds());
    EXPECT_EQ(3u, speaker.playingSoundInstance(&sound));
}

TEST_F(SoundCommands, AnyChannelWithALimitTakesTheHighestFree) {
    sound.maxplaybacks(2);
    EXPECT_EQ(5, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(4, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(2, speaker.playSound(&other, ZOL_PLAY_ANY_CHANNEL));
    expectBalancedLock();

    zolSound none;
    zolTestAccess::setPcm(none, samples, 8, true, false, 8000);
    for (int limit : {0, -2}) {
        none.maxplaybacks(limit);
        EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&none, ZOL_PLAY_ANY_CHANNEL)) << limit;
    }
}

TEST_F(SoundCommands, ExplicitChannel) {
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, 4));
    sound.maxplaybacks(0);
    EXPECT_EQ(3, speaker.playSound(&sound, 1)); // nothing busy: the limit is not reached
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, 2));
    sound.maxplaybacks(-1);
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, 1)); // busy
    other.maxplaybacks(1);
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&other, 0)); // any other sound counts
    other.maxplaybacks(2);
    EXPECT_EQ(2, speaker.playSound(&other, 0));
    expectBalancedLock();
}

TEST_F(SoundCommands, PausedStartsAndGroupCommands) {
    ASSERT_EQ(2, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED));
    EXPECT_FALSE(soundChannel(0).playing());
    EXPECT_TRUE(soundChannel(0).paused());
    EXPECT_EQ(0u, speaker.playingChannelSounds());
    EXPECT_EQ(0u, speaker.playingSoundInstance(&sound));
    EXPECT_EQ(3, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL)); // a paused channel is busy
    speaker.unpauseSounds();
    EXPECT_EQ(2u, speaker.playingChannelSounds());
    speaker.pauseSounds();
    EXPECT_EQ(0u, speaker.playingChannelSounds());
    EXPECT_FALSE(soundChannel(2).paused()); // free channels stay free
    speaker.stopSounds();
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_FALSE(soundChannel(i).playing());
        EXPECT_FALSE(soundChannel(i).paused());
    }
    expectBalancedLock();
}

TEST_F(SoundCommands, FadeInStartsNearlySilent) {
    struct Case { unsigned int group; unsigned int mix; };
    for (const Case& c : {Case{64, 1}, Case{63, 0}, Case{20, 0}}) {
        speaker.stopSounds();
        speaker.volumeSounds(c.group);
        ASSERT_EQ(2, speaker.playSoundFadeIn(&sound, ZOL_PLAY_ANY_CHANNEL, 500));
        EXPECT_EQ(c.mix, soundChannel(0).volume()) << c.group;
    }
}

TEST_F(SoundCommands, InstancesAreCountedBySampleMemory) {
    zolSound alias;
    zolTestAccess::setPcm(alias, samples, 64, true, false, 11025);
    ASSERT_EQ(2, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    ASSERT_EQ(3, speaker.playSound(&alias, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(2u, speaker.playingSoundInstance(&sound));
    EXPECT_EQ(2u, speaker.playingSoundInstance(&alias));
    EXPECT_EQ(0u, speaker.playingSoundInstance(&other));
}

TEST_F(SoundCommands, AChannelThatRanOutIsFreeForTheNextStart) {
    ASSERT_EQ(2, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    driver.pull(4 * 200); // 64 source frames at half speed end well inside 200 output frames
    EXPECT_FALSE(soundChannel(0).playing());
    EXPECT_FALSE(soundChannel(0).paused());
    EXPECT_EQ(2, speaker.playSound(&other, ZOL_PLAY_ANY_CHANNEL));
}

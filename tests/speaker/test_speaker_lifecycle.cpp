#include <gtest/gtest.h>

#include <vector>

#include "zolRecordingDriver.hpp"
#include "zolTestAccess.hpp"

TEST(SpeakerLifecycle, NewSpeaker) {
    zolSpeaker speaker;
    EXPECT_EQ(180, speaker.bufferLength());
    EXPECT_EQ(0u, speaker.volumeSounds());
    EXPECT_EQ(0u, speaker.volumeMusics());
    EXPECT_EQ(0u, speaker.maxChannelMusics());
    EXPECT_EQ(0u, speaker.maxChannelSounds());
    EXPECT_EQ(nullptr, speaker.channel(0));
    speaker.suspend();
    speaker.resume();
    EXPECT_EQ(0, speaker.close());
}

TEST(SpeakerLifecycle, BufferLength) {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    EXPECT_EQ(ZOL_ERROR_NEGATIVE_LENGTH, speaker.bufferLength(-1));
    EXPECT_EQ(180, speaker.bufferLength());
    EXPECT_EQ(0, speaker.bufferLength(0));
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 0, 1));
    EXPECT_EQ(0u, driver.bufferFrames);
    EXPECT_EQ(ZOL_ERROR_ALREADY_OPEN, speaker.bufferLength(100));
    EXPECT_EQ(ZOL_ERROR_ALREADY_OPEN, speaker.bufferLength(-5));
    EXPECT_EQ(0, speaker.bufferLength());
}

TEST(SpeakerLifecycle, OpenPassesTheFormatAndNumbersTheChannels) {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    speaker.volumeSounds(20);
    EXPECT_EQ(20u, speaker.volumeSounds());
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 2, 8));
    EXPECT_EQ(22050u, driver.spec.rate);
    EXPECT_EQ(0x12u, driver.spec.format);
    EXPECT_EQ(2u, driver.spec.channels);
    EXPECT_EQ(3969u, driver.bufferFrames);
    EXPECT_EQ(&speaker, driver.userData);
    EXPECT_EQ((std::vector<std::string>{"open", "resume"}), driver.calls);

    EXPECT_EQ(2u, speaker.maxChannelMusics());
    EXPECT_EQ(8u, speaker.maxChannelSounds());
    EXPECT_EQ(zolTestAccess::musicChannel(speaker, 0), speaker.channel(0));
    EXPECT_EQ(zolTestAccess::musicChannel(speaker, 1), speaker.channel(1));
    EXPECT_EQ(zolTestAccess::soundChannel(speaker, 0), speaker.channel(2));
    EXPECT_EQ(zolTestAccess::soundChannel(speaker, 7), speaker.channel(9));
    EXPECT_EQ(nullptr, speaker.channel(10));
    EXPECT_EQ(nullptr, speaker.channel(-1));
    EXPECT_EQ(64u, speaker.volumeSounds());
    EXPECT_EQ(64u, speaker.volumeMusics());

    EXPECT_EQ(ZOL_ERROR_ALREADY_OPEN, speaker.open(&driver, 44100, 8, false, 1, 1));
    EXPECT_EQ(ZOL_ERROR_ALREADY_OPEN, speaker.open(44100, 8, false, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"open", "resume"}), driver.calls);
    EXPECT_EQ(22050u, zolTestAccess::outputRate(speaker));
}

TEST(SpeakerLifecycle, SampleWidthAndChannelCount) {
    struct Case { unsigned int bits; bool stereo; unsigned int format; unsigned int sixteen; unsigned int channels; };
    const Case cases[] = {{8, false, 0x21, 0, 1}, {16, true, 0x12, 1, 2}, {12, false, 0x12, 1, 1}, {24, true, 0x12, 1, 2}};
    for (const Case& c : cases) {
        zolRecordingDriver driver;
        zolSpeaker speaker;
        ASSERT_EQ(0, speaker.open(&driver, 11025, c.bits, c.stereo, 0, 4));
        EXPECT_EQ(c.format, driver.spec.format) << c.bits;
        EXPECT_EQ(c.channels, driver.spec.channels);
        EXPECT_EQ(c.sixteen, zolTestAccess::output16Bit(speaker));
        EXPECT_EQ(c.channels - 1, zolTestAccess::outputStereo(speaker));
        EXPECT_EQ(zolTestAccess::soundChannel(speaker, 0), speaker.channel(0));
    }
}

TEST(SpeakerLifecycle, GroupVolumesReachEveryChannel) {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 1, 2));
    zolChannel* sound = speaker.channel(1);
    sound->volume(64);
    speaker.volumeSounds(100);
    EXPECT_EQ(64u, speaker.volumeSounds());
    EXPECT_EQ(64u, sound->volume());
    speaker.volumeSounds(32);
    EXPECT_EQ(32u, sound->volume());
    zolChannel* music = speaker.channel(0);
    music->volume(64);
    speaker.volumeMusics(16);
    EXPECT_EQ(16u, music->volume());
    EXPECT_EQ(32u, sound->volume());
}

TEST(SpeakerLifecycle, CloseReleasesPoolsAndKeepsSettings) {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(0, speaker.bufferLength(250));
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 2, 8));
    speaker.volumeSounds(10);
    speaker.suspend();
    speaker.resume();
    EXPECT_EQ(0, speaker.close());
    EXPECT_FALSE(driver.opened);
    EXPECT_EQ((std::vector<std::string>{"open", "resume", "suspend", "resume", "close"}), driver.calls);
    EXPECT_EQ(0u, speaker.maxChannelMusics());
    EXPECT_EQ(0u, speaker.maxChannelSounds());
    EXPECT_EQ(nullptr, speaker.channel(0));
    EXPECT_EQ(10u, speaker.volumeSounds());
    EXPECT_EQ(250, speaker.bufferLength());
    speaker.suspend();
    EXPECT_EQ("close", driver.calls.back());
    EXPECT_EQ(0, speaker.close());

    // A closed speaker opens again with new pools.
    ASSERT_EQ(0, speaker.open(&driver, 22050, 8, false, 0, 3));
    EXPECT_EQ(3u, speaker.maxChannelSounds());
}

TEST(SpeakerLifecycle, DriverFailuresPassThrough) {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    EXPECT_EQ(ZOL_ERROR_NO_DRIVER, speaker.open(nullptr, 22050, 16, true, 1, 1));
    for (int code : {ZOL_ERROR_INVALID, ZOL_ERROR_NO_THREAD, ZOL_ERROR_NO_MEMORY}) {
        driver.openResult = code;
        EXPECT_EQ(code, speaker.open(&driver, 22050, 16, true, 1, 1));
        EXPECT_EQ(0u, speaker.maxChannelSounds());
        EXPECT_EQ(nullptr, speaker.channel(0));
        EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(nullptr, ZOL_PLAY_ANY_CHANNEL));
    }
    EXPECT_EQ(0, speaker.close());
}

class CallbackSpeaker : public zolSpeaker {
public:
    using zolSpeaker::audioCallback;
};

TEST(SpeakerLifecycle, CallbackWithoutUserLeavesTheBufferAlone) {
    unsigned char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CallbackSpeaker::audioCallback(nullptr, block, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(i + 1, block[i]);
}

// A pool is bounded by memory alone up to the channel limit; every channel of a large one plays
// and reports its end, and a pool past the limit is refused as one that cannot be made.
TEST(SpeakerLifecycle, LargePoolsAndThePoolLimit) {
    std::vector<unsigned char> samples(2 * 300, 0x10);
    zolSound sound;
    zolTestAccess::setPcm(sound, samples.data(), 300, false, false, 22050);
    zolRenderDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 1, 1024));
    for (unsigned int i = 0; i < 1024; ++i)
        ASSERT_EQ(static_cast<int>(1 + i), speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    std::vector<unsigned char> block(4 * 400);
    driver.render(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(0u, speaker.playingChannelSounds());
    std::vector<bool> ended(1024, false);
    zolEvent e;
    while (speaker.nextEvent(e)) {
        ASSERT_GE(e.channel, 1);
        ASSERT_LE(e.channel, 1024);
        EXPECT_FALSE(ended[static_cast<size_t>(e.channel - 1)]);
        ended[static_cast<size_t>(e.channel - 1)] = true;
    }
    EXPECT_EQ(std::vector<bool>(1024, true), ended);
    EXPECT_EQ(0u, speaker.droppedEvents());
    EXPECT_EQ(0, speaker.close());

    // 2^31 sound channels once made a pool of no voices that claimed 2^31 channels.
    const unsigned int past = zolSpeaker::poolChannelLimit + 1;
    for (unsigned int sounds : {0x80000000u, 0xFFFFFFFFu, past}) {
        EXPECT_EQ(ZOL_ERROR_NO_MEMORY, speaker.open(&driver, 22050, 16, true, 1, sounds)) << sounds;
        EXPECT_EQ(0u, speaker.maxChannelSounds());
        speaker.close();
    }
    EXPECT_EQ(ZOL_ERROR_NO_MEMORY, speaker.open(&driver, 22050, 16, true, past, 1));
    EXPECT_EQ(0, speaker.open(&driver, 22050, 16, true, 1, 1));
}

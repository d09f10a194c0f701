// Timed fades run by the mixer: the level moves one unit at a time at the frames of a linear
// ramp, reaches its target at the fade's last frame and never blocks the caller.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "zolMixProbe.hpp"
#include "zolTestAccess.hpp"

namespace {
constexpr unsigned int rate = 22050;
constexpr int sample = zolProbeSample;

struct Fades : ::testing::Test {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    std::vector<unsigned char> samples;
    zolSound sound;

    void SetUp() override {
        ASSERT_EQ(0, speaker.open(&driver, rate, 16, false, 1, 4));
        samples.resize(2 * 1000);
        for (size_t i = 0; i < samples.size(); i += 2) {
            samples[i] = sample & 0xFF;
            samples[i + 1] = sample >> 8;
        }
        zolTestAccess::setPcm(sound, samples.data(), 1000, false, false, rate);
        sound.loop(true);
    }
    zolChannel& soundChannel(unsigned int index) { return *speaker.channel(static_cast<int>(1 + index)); }
    std::vector<int> mixGains(unsigned int frames) { return zolMixGains(driver, frames); }
    std::vector<zolEvent> drain() { return zolDrainEvents(speaker); }
};

// The level a fade from 'from' to 'to' over 'frames' frames has after n of them.
int expectedLevel(int from, int to, unsigned int frames, unsigned int n) {
    if (n >= frames) return to;
    const int moved = static_cast<int>(static_cast<unsigned long long>(n) * static_cast<unsigned int>(to > from ? to - from : from - to) / frames);
    return to > from ? from + moved : from - moved;
}
} // namespace

TEST_F(Fades, TheLevelFollowsTheRampAndReachesItsTargetOnTime) {
    struct Case { unsigned int from, to, ms; };
    for (const Case& c : {Case{64, 0, 10}, Case{0, 64, 100}, Case{40, 50, 3}, Case{20, 20, 5}, Case{64, 1, 1}}) {
        speaker.stopSounds();
        drain();
        sound.volume(c.from);
        ASSERT_EQ(1, speaker.playSound(&sound, 0));
        soundChannel(0).fadeTo(c.to, c.ms);
        const unsigned int frames = c.ms * rate / 1000;
        // One unit a step, unless the fade is too short for that: then a step each frame.
        const unsigned int distance = c.to > c.from ? c.to - c.from : c.from - c.to;
        const int largestStep = static_cast<int>((distance + frames - 1) / frames);
        // Blocks of odd sizes, so that steps fall across sub-blocks and blocks.
        std::vector<int> gains;
        while (gains.size() < frames + 300) {
            const std::vector<int> block = mixGains(frames / 3 + 37);
            gains.insert(gains.end(), block.begin(), block.end());
        }
        for (unsigned int n = 0; n < gains.size(); ++n) {
            ASSERT_EQ(expectedLevel(static_cast<int>(c.from), static_cast<int>(c.to), frames, n), gains[n])
                << c.from << " to " << c.to << " over " << c.ms << " ms, frame " << n;
            if (n > 0) {
                ASSERT_LE(std::abs(gains[n] - gains[n - 1]), largestStep) << "frame " << n;
            }
        }
        EXPECT_TRUE(soundChannel(0).playing());
        EXPECT_EQ(c.to, soundChannel(0).volume());
        EXPECT_TRUE(drain().empty()); // a fade that does not stop ends nothing
    }
}

TEST_F(Fades, StopAfterEndsWithoutAClickAndReportsIt) {
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    const unsigned int id = soundChannel(0).playbackId();
    soundChannel(0).stopAfter(5);
    const unsigned int frames = 5 * rate / 1000;
    const std::vector<int> gains = mixGains(frames + 50);
    EXPECT_EQ(64, gains[0]);
    EXPECT_EQ(1, gains[frames - 1]); // the last frame it adds is one unit loud
    for (unsigned int n = frames; n < gains.size(); ++n) ASSERT_EQ(0, gains[n]) << n;
    EXPECT_FALSE(soundChannel(0).playing());
    const std::vector<zolEvent> events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ZOL_EVENT_FADED, events[0].reason);
    EXPECT_EQ(id, events[0].playbackId);
    EXPECT_EQ(1, events[0].channel);
}

TEST_F(Fades, ZeroLengthAppliesAtOnceAndStoppedChannelsAreLeftAlone) {
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    soundChannel(0).fadeTo(20, 0);
    EXPECT_EQ(20u, soundChannel(0).volume());
    EXPECT_EQ(20, mixGains(4)[0]);
    soundChannel(0).stopAfter(0);
    EXPECT_FALSE(soundChannel(0).playing());
    mixGains(4); // reported as the mixer finds it stopped
    std::vector<zolEvent> events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ZOL_EVENT_FADED, events[0].reason);

    soundChannel(0).fadeTo(64, 10);
    soundChannel(0).stopAfter(10);
    soundChannel(1).stopAfter(0);
    EXPECT_EQ(0u, soundChannel(0).volume());
    mixGains(400);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(0u, soundChannel(0).volume());
}

TEST_F(Fades, ANewCommandReplacesARunningFade) {
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    soundChannel(0).fadeTo(0, 1000);
    mixGains(2205); // a tenth of the way: 64 - 6.4
    EXPECT_EQ(58u, soundChannel(0).volume());
    soundChannel(0).fadeTo(64, 1); // from where the first fade stands
    std::vector<int> gains = mixGains(30);
    EXPECT_EQ(58, gains[0]);
    EXPECT_EQ(64, gains[22]);
    EXPECT_EQ(64u, soundChannel(0).volume());

    soundChannel(0).fadeTo(0, 1000);
    mixGains(2205);
    soundChannel(0).volume(30); // a plain set ends the fade
    gains = mixGains(3000);
    EXPECT_EQ(30, gains.front());
    EXPECT_EQ(30, gains.back());

    soundChannel(0).stopAfter(1000);
    mixGains(100);
    soundChannel(0).fadeTo(30, 1000); // no longer ends in a stop
    mixGains(rate + 100);
    EXPECT_TRUE(soundChannel(0).playing());
    EXPECT_TRUE(drain().empty());
}

TEST_F(Fades, APausedChannelsFadeWaits) {
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    soundChannel(0).fadeTo(0, 10); // 220 frames
    mixGains(110);
    EXPECT_EQ(33u, soundChannel(0).volume()); // the level of the last frame mixed

    soundChannel(0).pause();
    mixGains(1000);
    soundChannel(0).resume();
    const std::vector<int> gains = mixGains(120);
    EXPECT_EQ(32, gains[0]);
    EXPECT_EQ(0, gains[110]);
}

TEST_F(Fades, GroupFadesMoveEveryChannelsGain) {
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    sound.volume(32);
    ASSERT_EQ(2, speaker.playSound(&sound, 1));
    speaker.fadeSounds(0, 10);
    const unsigned int frames = 10 * rate / 1000;
    const std::vector<int> gains = mixGains(frames + 10);
    for (unsigned int n = 0; n < gains.size(); ++n) {
        const int group = expectedLevel(64, 0, frames, n);
        ASSERT_EQ((64 * group >> 6) + (32 * group >> 6), gains[n]) << n;
    }
    EXPECT_EQ(0u, speaker.volumeSounds());
    EXPECT_EQ(0u, soundChannel(0).volume());
    EXPECT_TRUE(soundChannel(0).playing());

    // Channel and group fades at once; the group's setter ends the group's fade only.
    speaker.volumeSounds(64);
    soundChannel(1).stop();
    soundChannel(0).fadeTo(0, 10);
    speaker.fadeSounds(0, 1000);
    mixGains(10);
    speaker.volumeSounds(32);
    const std::vector<int> later = mixGains(frames);
    EXPECT_EQ(0, later.back());
    EXPECT_EQ(32u, speaker.volumeSounds());

    // Silence moves a group fade on too.
    speaker.stopSounds();
    speaker.fadeSounds(64, 10);
    mixGains(frames);
    EXPECT_EQ(64u, speaker.volumeSounds());
}

TEST_F(Fades, MusicFadesMoveByBlocks) {
    // Music channels add nothing to the output, so their fades step once a block.
    speaker.fadeMusics(0, 100);
    mixGains(1103);
    EXPECT_EQ(32u, speaker.volumeMusics());
    mixGains(1102);
    EXPECT_EQ(0u, speaker.volumeMusics());
    speaker.fadeMusics(64, 0);
    EXPECT_EQ(64u, speaker.volumeMusics());
    zolSpeaker closed;
    closed.fadeSounds(10, 0);
    closed.fadeMusics(10, 0);
    EXPECT_EQ(0u, closed.volumeSounds());
}

// Ended playbacks reported as events: every reason, their order, playback ids, a full queue.
#include <gtest/gtest.h>

#include <vector>

#include "zolMixProbe.hpp"
#include "zolTestAccess.hpp"

namespace {
struct PlaybackEvents : ::testing::Test {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    unsigned char samples[64] = {};
    zolSound sound;
    zolSound shorter;

    void SetUp() override {
        ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 1, 4));
        zolTestAccess::setPcm(sound, samples, 64, true, false, 22050);
        zolTestAccess::setPcm(shorter, samples, 16, true, false, 22050);
    }
    zolChannel& soundChannel(unsigned int index) { return *speaker.channel(static_cast<int>(1 + index)); }
    void mixFrames(unsigned int frames) { driver.pull(static_cast<int>(4 * frames)); }
    std::vector<zolEvent> drain() { return zolDrainEvents(speaker); }
};

void expectEvent(const zolEvent& e, int channel, unsigned int id, unsigned int reason, const zolSound* sound) {
    EXPECT_EQ(channel, e.channel);
    EXPECT_EQ(id, e.playbackId);
    EXPECT_EQ(reason, e.reason);
    EXPECT_EQ(sound, e.sound);
    EXPECT_EQ(nullptr, e.music);
    EXPECT_EQ(0u, e.dropped);
}
} // namespace

TEST_F(PlaybackEvents, EveryStartGetsANewId) {
    EXPECT_EQ(0u, soundChannel(0).playbackId());
    ASSERT_EQ(1, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    ASSERT_EQ(2, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    const unsigned int first = soundChannel(0).playbackId();
    EXPECT_NE(0u, first);
    EXPECT_EQ(first + 1, soundChannel(1).playbackId());
    speaker.stopSounds();
    ASSERT_EQ(1, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(first + 2, soundChannel(0).playbackId()); // same channel, another playback
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, 0)); // a refused start takes no id
    ASSERT_EQ(2, speaker.playSound(&sound, 1));
    EXPECT_EQ(first + 3, soundChannel(1).playbackId());
}

TEST_F(PlaybackEvents, OneEventForEachEndWithItsReason) {
    ASSERT_EQ(1, speaker.playSound(&shorter, ZOL_PLAY_ANY_CHANNEL));
    const unsigned int ranOut = soundChannel(0).playbackId();
    ASSERT_EQ(2, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    const unsigned int hostStopped = soundChannel(1).playbackId();
    sound.loop(true);
    ASSERT_EQ(3, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    ASSERT_EQ(4, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED));
    EXPECT_TRUE(drain().empty());

    mixFrames(10);
    EXPECT_TRUE(drain().empty()); // nothing has ended yet
    mixFrames(10);
    std::vector<zolEvent> events = drain();
    ASSERT_EQ(1u, events.size());
    expectEvent(events[0], 1, ranOut, ZOL_EVENT_REACHED_END, &shorter);

    soundChannel(1).stop(); // a host thread, without the lock: seen by the next block
    EXPECT_TRUE(drain().empty());
    mixFrames(8);
    events = drain();
    ASSERT_EQ(1u, events.size());
    expectEvent(events[0], 2, hostStopped, ZOL_EVENT_STOPPED, &sound);

    // The group command reports at once, paused channels included, and only once.
    const unsigned int looping = soundChannel(2).playbackId();
    const unsigned int paused = soundChannel(3).playbackId();
    speaker.stopSounds();
    events = drain();
    ASSERT_EQ(2u, events.size());
    expectEvent(events[0], 3, looping, ZOL_EVENT_GROUP_STOPPED, &sound);
    expectEvent(events[1], 4, paused, ZOL_EVENT_GROUP_STOPPED, &sound);
    speaker.stopSounds();
    mixFrames(8);
    EXPECT_TRUE(drain().empty());
    EXPECT_EQ(0ull, speaker.droppedEvents());
}

TEST_F(PlaybackEvents, AHostStopNotYetMixedIsReportedBeforeTheChannelIsReused) {
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    const unsigned int old = soundChannel(0).playbackId();
    soundChannel(0).stop();
    ASSERT_EQ(1, speaker.playSound(&shorter, 0));
    const unsigned int replacement = soundChannel(0).playbackId();
    std::vector<zolEvent> events = drain();
    ASSERT_EQ(1u, events.size());
    expectEvent(events[0], 1, old, ZOL_EVENT_STOPPED, &sound);

    // The same holds for a group stop that finds it stopped already.
    soundChannel(0).stop();
    speaker.stopSounds();
    events = drain();
    ASSERT_EQ(1u, events.size());
    expectEvent(events[0], 1, replacement, ZOL_EVENT_STOPPED, &shorter);
}

TEST_F(PlaybackEvents, EndsComeInTheOrderTheyHappen) {
    zolSound lengths[3];
    for (unsigned int i = 0; i < 3; ++i) zolTestAccess::setPcm(lengths[i], samples, 60 - 20 * i, true, false, 22050);
    std::vector<unsigned int> ids;
    for (zolSound& s : lengths) {
        ASSERT_GE(speaker.playSound(&s, ZOL_PLAY_ANY_CHANNEL), 0);
    }
    for (unsigned int i = 0; i < 3; ++i) ids.push_back(soundChannel(i).playbackId());
    // Small blocks: each end falls into a block of its own.
    std::vector<zolEvent> events;
    for (unsigned int block = 0; block < 16; ++block) {
        mixFrames(4);
        for (const zolEvent& e : drain()) events.push_back(e);
    }
    ASSERT_EQ(3u, events.size());
    for (unsigned int k = 0; k < 3; ++k) expectEvent(events[k], static_cast<int>(3 - k), ids[2 - k], ZOL_EVENT_REACHED_END, &lengths[2 - k]);
}

TEST_F(PlaybackEvents, AFullQueueCountsWhatItDrops) {
    // Start and stop one channel far more often than the queue holds, without draining.
    const unsigned int cycles = 2000;
    for (unsigned int i = 0; i < cycles; ++i) {
        ASSERT_EQ(1, speaker.playSound(&sound, 0));
        speaker.stopSounds();
    }
    std::vector<zolEvent> events = drain();
    ASSERT_FALSE(events.empty());
    ASSERT_LT(events.size(), cycles);
    const unsigned long long lost = cycles - events.size();
    EXPECT_EQ(lost, speaker.droppedEvents());
    // The kept ones are the oldest, in order, and none of them reports a loss.
    for (size_t k = 0; k < events.size(); ++k) {
        EXPECT_EQ(events[0].playbackId + k, events[k].playbackId);
        EXPECT_EQ(0u, events[k].dropped);
    }
    // The next event after the loss carries its count, once.
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    speaker.stopSounds();
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    speaker.stopSounds();
    events = drain();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(lost, events[0].dropped);
    EXPECT_EQ(0u, events[1].dropped);
    EXPECT_EQ(lost, speaker.droppedEvents());
}

TEST_F(PlaybackEvents, ClosingDropsWhatIsLeft) {
    ASSERT_EQ(1, speaker.playSound(&sound, 0));
    speaker.stopSounds();
    speaker.close();
    zolEvent e;
    EXPECT_FALSE(speaker.nextEvent(e));
    EXPECT_EQ(0ull, speaker.droppedEvents());
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 1, 4));
    EXPECT_FALSE(speaker.nextEvent(e));
    zolSpeaker never;
    EXPECT_FALSE(never.nextEvent(e));
    EXPECT_EQ(0ull, never.droppedEvents());
}

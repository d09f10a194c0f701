// ZOL_PLAY_STEAL: which busy channel a sound takes, the stolen playback's event, and the short
// fade-out it ends with (also used by stops with a ramp).
#include <gtest/gtest.h>

#include <vector>

#include "zolMixProbe.hpp"
#include "zolTestAccess.hpp"

namespace {
constexpr unsigned int rate = 22050;
constexpr unsigned int declickFrames = ZOL_DECLICK_MS * rate / 1000;

struct Stealing : ::testing::Test {
    zolRecordingDriver driver;
    zolSpeaker speaker;
    std::vector<unsigned char> loud;
    std::vector<unsigned char> silent;
    zolSound sounds[6];

    void SetUp() override {
        ASSERT_EQ(0, speaker.open(&driver, rate, 16, false, 1, 4));
        loud.assign(2 * 500, 0);
        for (size_t i = 1; i < loud.size(); i += 2) loud[i] = 0x40; // 16384: gain g reads g x 128
        silent.assign(2 * 500, 0);
        for (zolSound& s : sounds) {
            zolTestAccess::setPcm(s, loud.data(), 500, false, false, rate);
            s.loop(true);
        }
    }
    int steal(zolSound& s) { return speaker.playSound(&s, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL); }
    zolChannel& soundChannel(unsigned int index) { return *speaker.channel(static_cast<int>(1 + index)); }
    std::vector<int> mixGains(unsigned int frames) { return zolMixGains(driver, frames); }
    std::vector<zolEvent> drain() { return zolDrainEvents(speaker); }
};
} // namespace

TEST_F(Stealing, TheLowestPriorityNotAboveItsOwnThenTheOldest) {
    const unsigned int priorities[] = {200, 50, 50, 128};
    for (unsigned int i = 0; i < 4; ++i) {
        sounds[i].priority(priorities[i]);
        ASSERT_EQ(static_cast<int>(1 + i), speaker.playSound(&sounds[i], ZOL_PLAY_ANY_CHANNEL));
    }
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sounds[4], ZOL_PLAY_ANY_CHANNEL)); // no flag: as ever
    sounds[4].priority(128);
    const unsigned int stolenId = soundChannel(1).playbackId();
    EXPECT_EQ(2, steal(sounds[4])); // priority 50, the older of the two
    const std::vector<zolEvent> events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ZOL_EVENT_STOLEN, events[0].reason);
    EXPECT_EQ(2, events[0].channel);
    EXPECT_EQ(stolenId, events[0].playbackId);
    EXPECT_EQ(&sounds[1], events[0].sound);
    EXPECT_NE(stolenId, soundChannel(1).playbackId());
    EXPECT_TRUE(soundChannel(1).playing());

    EXPECT_EQ(3, steal(sounds[4])); // the other 50
    EXPECT_EQ(4, steal(sounds[4])); // 128: the oldest of the three now at 128
    sounds[5].priority(127);
    EXPECT_EQ(ZOL_ERROR_REFUSED, steal(sounds[5])); // nothing at or below 127 plays
    sounds[5].priority(255);
    EXPECT_EQ(2, steal(sounds[5])); // the oldest of the 128s, not the 200
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sounds[5], 1 | ZOL_PLAY_STEAL)); // a named busy channel
}

TEST_F(Stealing, OverItsOwnLimitASoundTakesItsOwnOldestPlayback) {
    sounds[0].maxplaybacks(2);
    ASSERT_EQ(4, speaker.playSound(&sounds[0], ZOL_PLAY_ANY_CHANNEL));
    ASSERT_EQ(3, speaker.playSound(&sounds[0], ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sounds[0], ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(4, steal(sounds[0])); // free channels stay free
    EXPECT_EQ(3, steal(sounds[0]));
    EXPECT_EQ(4u, speaker.playingSoundInstance(&sounds[0])); // two playbacks, two fade-outs of the taken ones
    zolSound other; // playbacks are a sound's own by their sample data
    zolTestAccess::setPcm(other, silent.data(), 500, false, false, rate);
    other.maxplaybacks(0);
    EXPECT_EQ(ZOL_ERROR_REFUSED, steal(other)); // nothing of its own to take
}

TEST_F(Stealing, TheStolenPlaybackFadesOutInsteadOfCutting) {
    // One loud voice among silent ones, stolen by silence: the loud one ramps down over 5 ms.
    zolSound quiet;
    zolTestAccess::setPcm(quiet, silent.data(), 500, false, false, rate);
    sounds[0].priority(0);
    quiet.priority(200);
    ASSERT_EQ(1, speaker.playSound(&sounds[0], 0));
    for (unsigned int i = 1; i < 4; ++i) ASSERT_GE(speaker.playSound(&quiet, ZOL_PLAY_ANY_CHANNEL), 0);
    EXPECT_EQ(64, mixGains(7)[6]);
    ASSERT_EQ(1, steal(quiet));
    const std::vector<int> gains = mixGains(declickFrames + 20);
    for (unsigned int n = 0; n < gains.size(); ++n) {
        const int expected = n >= declickFrames ? 0 : 64 - static_cast<int>(n * 64 / declickFrames);
        ASSERT_EQ(expected, gains[n]) << n;
    }
    EXPECT_EQ(4u, speaker.playingChannelSounds());
}

TEST_F(Stealing, StopsWithARampFreeTheChannelsAtOnce) {
    ASSERT_EQ(1, speaker.playSound(&sounds[0], ZOL_PLAY_ANY_CHANNEL));
    ASSERT_EQ(2, speaker.playSound(&sounds[1], ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED));
    const unsigned int first = soundChannel(0).playbackId();
    speaker.stopSounds(10);
    EXPECT_EQ(0u, speaker.playingChannelSounds());
    EXPECT_FALSE(soundChannel(1).paused());
    std::vector<zolEvent> events = drain();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(ZOL_EVENT_GROUP_STOPPED, events[0].reason);
    EXPECT_EQ(first, events[0].playbackId);
    EXPECT_EQ(ZOL_EVENT_GROUP_STOPPED, events[1].reason);

    // The channel plays something else while what left it fades out.
    zolSound quiet;
    zolTestAccess::setPcm(quiet, silent.data(), 500, false, false, rate);
    ASSERT_EQ(1, speaker.playSound(&quiet, 0));
    const unsigned int frames = 10 * rate / 1000;
    const std::vector<int> gains = mixGains(frames + 10);
    EXPECT_EQ(64, gains[0]);
    EXPECT_EQ(32, gains[frames / 2]);
    EXPECT_EQ(0, gains[frames]);
    EXPECT_TRUE(drain().empty()); // the fade-out is not a playback of its own

    speaker.stopSounds(0); // no ramp: as stopSounds()
    events = drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(ZOL_EVENT_GROUP_STOPPED, events[0].reason);
    EXPECT_EQ(0, mixGains(4)[0]);
}

// The host's rule for unloading: a ramped stop's or a steal's fade-out still reads the sound, and
// playingSoundInstance counts it until the ramp's last frame is mixed; after that nothing reads it.
TEST_F(Stealing, AFadeOutReadsItsSoundUntilPlayingSoundInstanceIsZero) {
    zolSound quiet;
    zolTestAccess::setPcm(quiet, silent.data(), 500, false, false, rate);
    quiet.priority(200);
    for (const bool stolen : {false, true}) {
        SCOPED_TRACE(stolen ? "stolen" : "stopSounds(10)");
        const unsigned int rampFrames = stolen ? declickFrames : 10 * rate / 1000;
        // Sound and samples of its own, freed below, so that a later read is a use after free
        // under ASan.
        std::vector<unsigned char>* samples = new std::vector<unsigned char>(loud);
        zolSound* doomed = new zolSound;
        zolTestAccess::setPcm(*doomed, samples->data(), 500, false, false, rate);
        doomed->loop(true);
        doomed->priority(0);
        ASSERT_EQ(1, speaker.playSound(doomed, 0));
        if (stolen) {
            for (unsigned int i = 1; i < 4; ++i) ASSERT_GE(speaker.playSound(&quiet, ZOL_PLAY_ANY_CHANNEL), 0);
            ASSERT_EQ(1, steal(quiet));
        } else {
            speaker.stopSounds(10);
        }
        EXPECT_EQ(1u, speaker.playingSoundInstance(doomed));
        EXPECT_EQ(64, mixGains(rampFrames - 1)[0]);
        EXPECT_EQ(1u, speaker.playingSoundInstance(doomed));
        mixGains(2);
        EXPECT_EQ(0u, speaker.playingSoundInstance(doomed));

        delete doomed;
        delete samples;
        for (const int gain : mixGains(600)) ASSERT_EQ(0, gain);
        speaker.stopSounds();
        drain();
    }
}

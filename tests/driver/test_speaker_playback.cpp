// A speaker playing a sound end to end through the waveform driver's null device.
#include <gtest/gtest.h>

#include "zol.hpp"
#include "zolPlaybackCheck.hpp"
#include "zolTapDriver.hpp"
#include "zolTestDevice.hpp"
#include "zolTestSound.hpp"

namespace {

TEST(SpeakerPlayback, ToneIsMixedWholeThroughTheNullDevice) {
    struct Output {
        unsigned int bits;
        bool stereo;
        unsigned char silence;
    } outputs[] = {{16, true, 0}, {8, false, 128}};
    for (const Output& out : outputs) {
        SCOPED_TRACE(testing::Message() << out.bits << " bits, stereo " << out.stereo);
        zolTestTone tone(6000);
        zolWinMM device(zolTestDevice());
        zolTapDriver tap(device);
        zolSpeaker speaker;
        ASSERT_EQ(speaker.open(&tap, 22050, out.bits, out.stereo, 0, 4), 0);
        ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
        ASSERT_TRUE(zolWaitForSoundsToEnd(speaker));
        speaker.close();

        const zolBlocks mixed = tap.blocks();
        ASSERT_FALSE(mixed.empty());
        const zolBlocks expected =
            zolRenderTone(tone, 22050, out.bits, out.stereo, static_cast<int>(mixed[0].size()));
        zolExpectToneIn(mixed, expected, out.silence);
    }
}

// The speaker's own open makes the default device, which plays or keeps time.
TEST(SpeakerPlayback, DefaultDeviceOpens) {
    zolTestTone tone(2000);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(22050, 16, true, 0, 2), 0);
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
    EXPECT_TRUE(zolWaitForSoundsToEnd(speaker));
    EXPECT_EQ(speaker.close(), 0);
}

// The idle pause on the platform's default device (waveOut on Windows): the output stops
// after the silence, the play command wakes it, and the sound plays to its end, which only a
// running output reaches.
TEST(SpeakerPlayback, IdlePauseStopsAndWakesTheDefaultDevice) {
    zolTestTone tone(2000);
    zolSpeaker speaker;
    speaker.bufferLength(60);
    speaker.idleSuspend(30);
    ASSERT_EQ(speaker.open(22050, 16, true, 0, 4), 0);
    zolWinMM* device = dynamic_cast<zolWinMM*>(zolTestAccess::driver(speaker));
    ASSERT_NE(device, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool idle = false;
        for (int i = 0; i < 500 && !idle; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            idle = zolTestAccess::idle(*device);
        }
        ASSERT_TRUE(idle) << "the output never stopped";
        ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
        EXPECT_FALSE(zolTestAccess::idle(*device));
        EXPECT_TRUE(zolWaitForSoundsToEnd(speaker)) << "the sound never ended: the output did not run again";
    }
    speaker.close();
}

} // namespace

// The speaker's music commands: choosing channels, filling them from the module, counting them.
#include <string.h>

#include "zolMusicSpeaker.hpp"

namespace {

TEST(MusicCommandsClosed, RefuseAndCountNothing) {
    std::vector<unsigned char> image = buildMod(ModSpec());
    zolMusic music;
    ASSERT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);
    zolSpeaker speaker;
    EXPECT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), ZOL_ERROR_REFUSED);
    speaker.stopMusics();
    speaker.pauseMusics();
    speaker.unpauseMusics();
    EXPECT_EQ(speaker.playingChannelMusics(), 0u);
    EXPECT_EQ(speaker.playingMusicInstance(&music), 0u);
}

using MusicCommands = MusicSpeakerTest;

TEST_F(MusicCommands, RefuseMusicWithoutAnImage) {
    zolMusic never;
    EXPECT_EQ(speaker.playMusic(&never, ZOL_PLAY_ANY_CHANNEL), ZOL_ERROR_REFUSED);
    EXPECT_EQ(speaker.playMusic(nullptr, ZOL_PLAY_ANY_CHANNEL), ZOL_ERROR_REFUSED);
    zolMusic failed;
    borrow(failed, ModSpec());
    unsigned char tooShort[100] = {};
    EXPECT_EQ(failed.load(tooShort, sizeof tooShort, 0), ZOL_ERROR_MALFORMED);
    EXPECT_EQ(speaker.playMusic(&failed, ZOL_PLAY_ANY_CHANNEL), ZOL_ERROR_REFUSED);
    EXPECT_EQ(speaker.playingMusicInstance(&never), 0u);
    EXPECT_EQ(speaker.playingMusicInstance(nullptr), 0u);
    EXPECT_EQ(speaker.playingChannelMusics(), 0u);
}

TEST_F(MusicCommands, PlaysOneToThirtyTwoTracks) {
    const struct { const char* signature; unsigned int tracks; int result; } cases[] = {
        {"2CHN", 2, 0}, {"M.K.", 4, 0}, {"32CH", 32, 0}, {"99CH", 99, ZOL_ERROR_REFUSED}};
    for (const auto& c : cases) {
        ModSpec spec;
        spec.signature = c.signature;
        spec.tracks = c.tracks;
        zolMusic music;
        borrow(music, spec);
        EXPECT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), c.result) << c.signature;
        if (c.result == 0) {
            EXPECT_EQ(zolTestAccess::trackCount(channel(0)), c.tracks);
        }
        speaker.stopMusics();
    }
}

TEST_F(MusicCommands, ChoosesFreeChannelsOfTheMusicPool) {
    zolMusic music;
    borrow(music, ModSpec());
    EXPECT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | 1), 0); // the low bits do not count
    EXPECT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 1);
    EXPECT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), ZOL_ERROR_REFUSED);
    EXPECT_EQ(speaker.playMusic(&music, 1), ZOL_ERROR_REFUSED); // busy
    EXPECT_EQ(speaker.channel(1), static_cast<zolChannel*>(&channel(1)));
    speaker.stopMusics();
    EXPECT_EQ(speaker.playMusic(&music, 1), 1);
    EXPECT_EQ(speaker.playMusic(&music, 2), ZOL_ERROR_REFUSED); // outside the pool of two
    EXPECT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
}

TEST_F(MusicCommands, PausedStartsAndGroupCommands) {
    zolMusic music;
    borrow(music, ModSpec());
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED), 0);
    EXPECT_TRUE(channel(0).paused());
    EXPECT_EQ(speaker.playingChannelMusics(), 0u);
    EXPECT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 1); // a paused channel is busy
    speaker.unpauseMusics();
    EXPECT_EQ(speaker.playingChannelMusics(), 2u);
    speaker.pauseMusics();
    EXPECT_EQ(speaker.playingChannelMusics(), 0u);
    speaker.stopMusics();
    for (unsigned int i = 0; i < 2; ++i) {
        EXPECT_FALSE(channel(i).playing());
        EXPECT_FALSE(channel(i).paused());
    }
    speaker.unpauseMusics(); // leaves free channels free
    EXPECT_EQ(speaker.playingChannelMusics(), 0u);
}

TEST_F(MusicCommands, EndsOfMusicPlaybacksAreEvents) {
    zolMusic music;
    borrow(music, ModSpec());
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 1);
    const unsigned int first = channel(0).playbackId();
    const unsigned int second = channel(1).playbackId();
    EXPECT_NE(first, second);
    channel(1).stop();
    unsigned char block[64];
    ASSERT_EQ(driver.render(block, sizeof block), 0); // the host stop is seen by the next block
    zolEvent e;
    ASSERT_TRUE(speaker.nextEvent(e));
    EXPECT_EQ(e.channel, 1);
    EXPECT_EQ(e.playbackId, second);
    EXPECT_EQ(e.reason, ZOL_EVENT_STOPPED);
    EXPECT_EQ(e.music, &music);
    EXPECT_EQ(e.sound, nullptr);
    speaker.stopMusics();
    ASSERT_TRUE(speaker.nextEvent(e));
    EXPECT_EQ(e.channel, 0);
    EXPECT_EQ(e.playbackId, first);
    EXPECT_EQ(e.reason, ZOL_EVENT_GROUP_STOPPED);
    EXPECT_FALSE(speaker.nextEvent(e));
}

TEST_F(MusicCommands, StartCopiesTheMusicSettings) {
    ModSpec spec;
    spec.songLength = 3;
    spec.orders = {5, 0, 1};
    zolMusic music;
    const unsigned char* image = borrow(music, spec);
    music.speed(64);
    music.loop(true);
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    zolMusicChannel& c = channel(0);
    EXPECT_EQ(zolTestAccess::moduleData(c), image);
    EXPECT_EQ(zolTestAccess::patternData(c), image + 1084);
    EXPECT_EQ(zolTestAccess::currentPattern(c), 5u);
    EXPECT_EQ(c.position(), 0u);
    EXPECT_EQ(c.length(), 192u);
    EXPECT_EQ(c.volume(), 64u);
    EXPECT_EQ(c.pan(), 255u);
    for (unsigned int t = 0; t < 4; ++t) EXPECT_EQ(zolTestAccess::trackPan(c, t), t % 2 ? 192u : 64u);
    EXPECT_EQ(c.speed(), 64u);
    EXPECT_EQ(c.frequency(), 22050u);
    EXPECT_EQ(zolTestAccess::baseRate(c), 44100u);
    EXPECT_TRUE(zolTestAccess::rateChanged(c));
    EXPECT_TRUE(c.loop());
    music.volume(10); // later changes are for later starts
    EXPECT_EQ(c.volume(), 64u);
}

TEST_F(MusicCommands, FillsTheSampleTableFromTheRecords) {
    ModSpec spec;
    spec.songLength = 2;
    spec.orders = {0, 1};
    spec.samples = {{1000, 0x0F, 0xFF, 100, 0}, {0, 3, 40, 0, 0}, {500, 7, 32, 10, 1}, {65535, 0, 64, 0, 2}};
    zolMusic music;
    const unsigned char* image = borrow(music, spec);
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    const zolMusicChannel& c = channel(0);
    EXPECT_EQ(zolTestAccess::sampleStart(c, 0), nullptr);
    EXPECT_EQ(zolTestAccess::sampleStart(c, 1), image + 3132);
    EXPECT_EQ(zolTestAccess::sampleLength(c, 1), 8192000u);
    EXPECT_EQ(zolTestAccess::sampleLoopStart(c, 1), 100u << 13);
    EXPECT_EQ(zolTestAccess::sampleLoopLength(c, 1), 0u);
    EXPECT_EQ(zolTestAccess::sampleFinetune(c, 1), 0x0Fu); // bytes as stored
    EXPECT_EQ(zolTestAccess::sampleVolume(c, 1), 0xFFu);
    EXPECT_EQ(zolTestAccess::sampleStart(c, 2), nullptr);  // empty: no space taken
    EXPECT_EQ(zolTestAccess::sampleFinetune(c, 2), 0u);
    EXPECT_EQ(zolTestAccess::sampleStart(c, 3), image + 5132);
    EXPECT_EQ(zolTestAccess::sampleLoopLength(c, 3), 0u);  // a one-word loop is no loop
    EXPECT_EQ(zolTestAccess::sampleStart(c, 4), image + 6132);
    EXPECT_EQ(zolTestAccess::sampleLength(c, 4), 536862720u);
    EXPECT_EQ(zolTestAccess::sampleLoopLength(c, 4), 16384u);
    EXPECT_EQ(zolTestAccess::sampleStart(c, 5), nullptr);
    EXPECT_EQ(zolTestAccess::moduleSize(c), zolTestAccess::moduleSize(music));
}

TEST_F(MusicCommands, SamplesPastTheImageGetNoPointer) {
    ModSpec spec;
    spec.songLength = 2;
    spec.orders = {0, 1};
    spec.samples = {{1000, 0, 64, 0, 0}, {500, 0, 64, 0, 0}};
    std::vector<unsigned char> image = buildMod(spec);
    image.resize(5132); // sample 2 would start at 5132, the first byte past the image
    zolMusic music;
    ASSERT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    EXPECT_EQ(zolTestAccess::sampleStart(channel(0), 1), image.data() + 3132);
    EXPECT_EQ(zolTestAccess::sampleStart(channel(0), 2), nullptr);
    EXPECT_EQ(zolTestAccess::sampleLength(channel(0), 2), 500u << 13);

    // A header that names 256 patterns of 32 tracks puts every sample past a 1084-byte image.
    ModSpec huge;
    huge.signature = "32CH";
    huge.tracks = 32;
    huge.orders = {255};
    huge.patterns = 1;
    huge.samples = {{10, 0, 64, 0, 0}};
    std::vector<unsigned char> header = buildMod(huge);
    header.resize(1084);
    zolMusic big;
    ASSERT_EQ(big.load(header.data(), 1084, 0), ZOL_OK);
    ASSERT_EQ(speaker.playMusic(&big, ZOL_PLAY_ANY_CHANNEL), 1);
    EXPECT_EQ(zolTestAccess::sampleStart(channel(1), 1), nullptr);
}

TEST_F(MusicCommands, RestartOrderStaysInTheSong) {
    const struct { unsigned int restart, songLength, order; } cases[] = {
        {127, 3, 0}, {1, 3, 1}, {3, 3, 0}, {2, 3, 2}, {0, 0, 0}, {127, 200, 0}, {126, 200, 126}, {150, 200, 0}};
    for (const auto& c : cases) {
        ModSpec spec;
        spec.restartPosition = c.restart;
        spec.songLength = c.songLength;
        spec.patterns = 1;
        zolMusic music;
        borrow(music, spec);
        ASSERT_EQ(speaker.playMusic(&music, 0), 0);
        EXPECT_EQ(zolTestAccess::restartOrder(channel(0)), c.order) << c.restart << " of " << c.songLength;
        speaker.stopMusics();
    }
}

TEST_F(MusicCommands, CountsChannelsByImageNotByObject) {
    std::vector<unsigned char> image = buildMod(ModSpec());
    zolMusic first, second, other;
    ASSERT_EQ(first.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);
    ASSERT_EQ(second.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);
    borrow(other, ModSpec());
    ASSERT_EQ(speaker.playMusic(&first, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_EQ(speaker.playMusic(&second, ZOL_PLAY_ANY_CHANNEL), 1);
    EXPECT_EQ(speaker.playingMusicInstance(&first), 2u);
    EXPECT_EQ(speaker.playingMusicInstance(&second), 2u);
    EXPECT_EQ(speaker.playingMusicInstance(&other), 0u);
    channel(1).pause();
    EXPECT_EQ(speaker.playingMusicInstance(&first), 1u);
}

TEST_F(MusicCommands, PlayingModulesAddNothingAndNeverEnd) {
    zolMusic music;
    borrow(music, ModSpec());
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    std::vector<unsigned char> block(4096, 0xEE);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(driver.render(block.data(), static_cast<int>(block.size())), 0);
        ASSERT_EQ(block, std::vector<unsigned char>(block.size(), 0)) << "block " << i;
        block.assign(block.size(), 0xEE);
    }
    EXPECT_TRUE(channel(0).playing());
    EXPECT_EQ(channel(0).position(), 0u);
}

} // namespace

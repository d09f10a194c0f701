// The music channel's own operations: track pan and volume, song position and length.
#include "zolMusicSpeaker.hpp"

namespace {

using MusicChannel = MusicSpeakerTest;

TEST_F(MusicChannel, PanSpreadsTheTrackPairs) {
    ModSpec spec;
    spec.signature = "6CHN";
    spec.tracks = 6;
    zolMusic music;
    borrow(music, spec);
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    zolMusicChannel& c = channel(0);
    const struct { unsigned int pan, stored, even, odd; } cases[] = {
        {255, 255, 64, 192}, {0, 0, 127, 129}, {128, 128, 95, 161}, {300, 255, 64, 192}};
    for (const auto& k : cases) {
        c.pan(k.pan);
        EXPECT_EQ(c.pan(), k.stored);
        for (unsigned int t = 0; t < 6; ++t)
            EXPECT_EQ(zolTestAccess::trackPan(c, t), t % 2 ? k.odd : k.even) << "pan " << k.pan << " track " << t;
    }
}

TEST_F(MusicChannel, VolumeFollowsTheMusicGroupVolume) {
    zolMusic music;
    borrow(music, ModSpec());
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    zolMusicChannel& c = channel(0);
    zolTestAccess::setTrackVolume(c, 1, 32);
    speaker.volumeMusics(32);
    c.volume(64);
    EXPECT_EQ(zolTestAccess::volumeLevel(c), 64u);
    EXPECT_EQ(c.volume(), 32u);
    EXPECT_EQ(zolTestAccess::trackMixVolume(c, 0), 32u);
    EXPECT_EQ(zolTestAccess::trackMixVolume(c, 1), 16u);
    c.volume(100);
    EXPECT_EQ(zolTestAccess::volumeLevel(c), 64u);
    speaker.volumeMusics(64); // the group change reaches the channel and its tracks
    EXPECT_EQ(c.volume(), 64u);
    EXPECT_EQ(zolTestAccess::trackMixVolume(c, 1), 32u);
}

TEST_F(MusicChannel, PositionCountsOrdersOfSixtyFourRows) {
    const unsigned int trackCounts[] = {4, 6};
    for (unsigned int tracks : trackCounts) {
        ModSpec spec;
        spec.signature = tracks == 4 ? "M.K." : "6CHN";
        spec.tracks = tracks;
        spec.songLength = 3;
        spec.orders = {0, 1, 2, 9};
        spec.patterns = 1;
        zolMusic music;
        borrow(music, spec);
        ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
        zolMusicChannel& c = channel(0);
        EXPECT_EQ(c.length(), 192u);
        c.position(130);
        EXPECT_EQ(zolTestAccess::currentOrder(c), 2u);
        EXPECT_EQ(zolTestAccess::currentPattern(c), 2u);
        EXPECT_EQ(zolTestAccess::rowOffset(c), 2 * tracks);
        EXPECT_EQ(c.position(), 130u);
        c.position(192); // order 3 is past the song
        EXPECT_EQ(c.position(), 130u);
        EXPECT_EQ(zolTestAccess::currentPattern(c), 2u);
        c.pause(); // paused and stopped channels move as well
        c.position(5);
        EXPECT_EQ(c.position(), 5u);
        c.stop();
        c.position(64);
        EXPECT_EQ(c.position(), 64u);
        EXPECT_EQ(c.length(), 192u);
    }
}

// A host stops the channel, unloads the module, and still asks the channel where it stood:
// nothing may read the freed image (AddressSanitizer sees it).
TEST_F(MusicChannel, StoppedChannelOutlivesItsModule) {
    ModSpec spec;
    spec.songLength = 3;
    spec.orders = {4, 2, 7};
    spec.patterns = 1;
    const std::vector<unsigned char> image = buildMod(spec);
    zolMusic* music = new zolMusic;
    ASSERT_EQ(music->load(const_cast<unsigned char*>(image.data()), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY), ZOL_OK);
    ASSERT_EQ(speaker.playMusic(music, ZOL_PLAY_ANY_CHANNEL), 0);
    zolMusicChannel& c = channel(0);
    c.stop();
    delete music;
    EXPECT_EQ(c.length(), 192u);
    c.position(2 * 64 + 5);
    EXPECT_EQ(c.position(), 2u * 64 + 5);
    EXPECT_EQ(zolTestAccess::currentPattern(c), 7u);
    c.position(3 * 64); // past the song: stays
    EXPECT_EQ(c.position(), 2u * 64 + 5);
}

TEST_F(MusicChannel, SongLengthsAtTheEdges) {
    std::vector<unsigned int> orders(128, 1);
    orders[127] = 7;
    const struct { unsigned int songLength, length, lastAccepted; } cases[] = {
        {0, 0, 0},              // nothing is accepted: position stays 0
        {1, 64, 63},
        {200, 12800, 127 * 64 + 63}, // set is bounded to the 128 entries of the order table
    };
    for (const auto& k : cases) {
        ModSpec spec;
        spec.songLength = k.songLength;
        spec.orders = orders;
        spec.patterns = 1;
        zolMusic music;
        borrow(music, spec);
        ASSERT_EQ(speaker.playMusic(&music, 0), 0);
        zolMusicChannel& c = channel(0);
        EXPECT_EQ(c.length(), k.length);
        c.position(k.lastAccepted);
        EXPECT_EQ(c.position(), k.lastAccepted) << k.songLength;
        c.position(k.lastAccepted + 1);
        EXPECT_EQ(c.position(), k.lastAccepted) << k.songLength;
        if (k.songLength == 200) {
            EXPECT_EQ(zolTestAccess::currentPattern(c), 7u);
        }
        speaker.stopMusics();
    }
}

TEST_F(MusicChannel, NeverStartedChannelIsSafe) {
    zolMusicChannel& c = channel(1);
    c.position(130);
    EXPECT_EQ(c.position(), 0u);
    EXPECT_EQ(c.length(), 0u);
    c.volume(40);
    c.pan(0);
    EXPECT_EQ(c.volume(), 40u);
    EXPECT_EQ(c.pan(), 0u);
}

} // namespace

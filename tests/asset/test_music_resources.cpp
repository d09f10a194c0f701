// "PTMOD" resources embedded into this program by zol_add_resources.
#include "zolMusicSpeaker.hpp"

namespace {

const zolModuleHandle program = nullptr;

using MusicResources = MusicSpeakerTest;

TEST_F(MusicResources, ObjectsLoadedFromOneResourceShareItsImage) {
    zolMusic first, second;
    ASSERT_EQ(first.load(program, 1, 0), ZOL_OK);
    ASSERT_EQ(second.load(program, 0x10000ul + 1, ZOL_LOAD_COPY), ZOL_OK); // low 16 bits; never copied
    EXPECT_EQ(first.tracks(), 4u);
    EXPECT_EQ(first.patterns(), 3u);
    EXPECT_FALSE(zolTestAccess::ownsData(second));
    EXPECT_EQ(zolTestAccess::moduleData(first), zolTestAccess::moduleData(second));
    EXPECT_EQ(zolTestAccess::moduleSize(first), 4484u); // the resource's own length
    ASSERT_EQ(speaker.playMusic(&first, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_EQ(speaker.playMusic(&second, ZOL_PLAY_ANY_CHANNEL), 1);
    EXPECT_EQ(speaker.playingMusicInstance(&first), 2u);
    EXPECT_EQ(speaker.playingMusicInstance(&second), 2u);
}

// An XM resource is told by content as a file is, and plays from the module its loader made.
TEST_F(MusicResources, AnXmResourcePlays) {
    zolMusic music;
    ASSERT_EQ(music.load(program, 4, 0), ZOL_OK);
    EXPECT_EQ(music.tracks(), 4u);
    EXPECT_EQ(music.songLength(), 8u);
    EXPECT_EQ(music.patterns(), 8u);
    EXPECT_GE(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    EXPECT_EQ(speaker.playingMusicInstance(&music), 1u);
}

TEST(MusicResourceLoad, Failures) {
    const struct { unsigned long id; int result; } cases[] = {
        {999, ZOL_ERROR_NOT_FOUND},
        {3, ZOL_ERROR_NOT_FOUND}, // a WAVE resource, not a PTMOD one
        {2, ZOL_ERROR_MALFORMED}, // shorter than the header
    };
    for (const auto& c : cases) {
        zolMusic music;
        ASSERT_EQ(music.load(program, 1, 0), ZOL_OK);
        EXPECT_EQ(music.load(program, c.id, 0), c.result) << c.id;
        EXPECT_FALSE(music.loaded());
    }
}

} // namespace

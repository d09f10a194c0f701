// Why a play command was refused: each refusal keeps its own reason until the next one.
#include <string>

#include "zolMusicSpeaker.hpp"

namespace {

struct PlayRefusals : MusicSpeakerTest {
    // Reached from the cases' functions.
    using MusicSpeakerTest::borrow;
    using MusicSpeakerTest::speaker;
    unsigned char samples[64] = {};
    zolSound sound;
    zolMusic music;

    void SetUp() override {
        MusicSpeakerTest::SetUp();
        zolTestAccess::setPcm(sound, samples, 32, true, false, 22050);
        borrow(music, ModSpec());
    }
    // Every sound channel (eight) and music channel (two) busy.
    void fillPools() {
        for (unsigned int i = 0; i < speaker.maxChannelSounds(); ++i)
            ASSERT_GE(speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL), 0);
        for (unsigned int i = 0; i < speaker.maxChannelMusics(); ++i)
            ASSERT_GE(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL), 0);
    }
};

TEST_F(PlayRefusals, EachRefusalSaysWhy) {
    struct Case {
        const char* what;
        int (*play)(PlayRefusals&);
        const char* reason;
    } cases[] = {
        {"no sound", [](PlayRefusals& t) { return t.speaker.playSound(nullptr, ZOL_PLAY_ANY_CHANNEL); }, "sound not loaded"},
        {"empty sound", [](PlayRefusals& t) { zolSound empty; return t.speaker.playSound(&empty, 0); }, "sound not loaded"},
        {"no module", [](PlayRefusals& t) { return t.speaker.playMusic(nullptr, ZOL_PLAY_ANY_CHANNEL); }, "module not loaded"},
        {"99 tracks",
         [](PlayRefusals& t) {
             ModSpec spec;
             spec.signature = "99CH";
             spec.tracks = 99;
             zolMusic wide;
             t.borrow(wide, spec);
             return t.speaker.playMusic(&wide, ZOL_PLAY_ANY_CHANNEL);
         },
         "module has 0 or more than 32 tracks"},
        {"sound index 8 of 8", [](PlayRefusals& t) { return t.speaker.playSound(&t.sound, 8); }, "channel index out of range"},
        {"music index 2 of 2", [](PlayRefusals& t) { return t.speaker.playMusic(&t.music, 2); }, "channel index out of range"},
        {"busy sound index",
         [](PlayRefusals& t) {
             t.speaker.playSound(&t.sound, 3);
             return t.speaker.playSound(&t.sound, 3);
         },
         "channel busy"},
        {"busy music index",
         [](PlayRefusals& t) {
             t.speaker.playMusic(&t.music, 1);
             return t.speaker.playMusic(&t.music, 1);
         },
         "channel busy"},
        {"sound pool full",
         [](PlayRefusals& t) {
             t.fillPools();
             return t.speaker.playSound(&t.sound, ZOL_PLAY_ANY_CHANNEL);
         },
         "all sound channels busy"},
        {"music pool full",
         [](PlayRefusals& t) {
             t.fillPools();
             return t.speaker.playMusic(&t.music, ZOL_PLAY_ANY_CHANNEL);
         },
         "all music channels busy"},
        {"limit of one, any channel",
         [](PlayRefusals& t) {
             t.sound.maxplaybacks(1);
             t.speaker.playSound(&t.sound, ZOL_PLAY_ANY_CHANNEL);
             return t.speaker.playSound(&t.sound, ZOL_PLAY_ANY_CHANNEL);
         },
         "sound at its playback limit"},
        {"limit of one, free index",
         [](PlayRefusals& t) {
             t.sound.maxplaybacks(1);
             t.speaker.playSound(&t.sound, 0);
             return t.speaker.playSound(&t.sound, 1);
         },
         "sound at its playback limit"},
        {"steal, every channel above",
         [](PlayRefusals& t) {
             t.sound.priority(200);
             t.fillPools();
             zolSound low;
             zolTestAccess::setPcm(low, t.samples, 32, true, false, 22050);
             low.priority(100);
             return t.speaker.playSound(&low, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL);
         },
         "all sound channels busy at a higher priority"},
        {"steal, limit of none",
         [](PlayRefusals& t) {
             t.fillPools();
             zolSound never; // samples of its own: no channel plays them
             zolTestAccess::setPcm(never, t.samples + 32, 16, true, false, 22050);
             never.maxplaybacks(0);
             return t.speaker.playSound(&never, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL);
         },
         "sound at its playback limit"},
    };
    EXPECT_STREQ("", speaker.refusal());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        speaker.stopSounds();
        speaker.stopMusics();
        sound.maxplaybacks(-1);
        sound.priority(128);
        EXPECT_EQ(ZOL_ERROR_REFUSED, c.play(*this));
        EXPECT_STREQ(c.reason, speaker.refusal());
    }
}

TEST_F(PlayRefusals, ASuccessKeepsTheLastReason) {
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, 8));
    ASSERT_EQ(2, speaker.playSound(&sound, 0));
    ASSERT_EQ(0, speaker.playMusic(&music, 0));
    EXPECT_STREQ("channel index out of range", speaker.refusal());
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, 0));
    EXPECT_STREQ("channel busy", speaker.refusal());
}

TEST(PlayRefusalsElsewhere, ClosedAndEmptyPools) {
    unsigned char samples[8] = {};
    zolSound sound;
    zolTestAccess::setPcm(sound, samples, 8, true, false, 8000);
    std::vector<unsigned char> image = buildMod(ModSpec());
    zolMusic music;
    ASSERT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);

    zolRenderDriver driver; // outlives the speaker, which closes it
    zolSpeaker speaker;
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_STREQ("speaker not open", speaker.refusal());
    zolSpeaker other;
    EXPECT_EQ(ZOL_ERROR_REFUSED, other.playMusic(&music, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_STREQ("speaker not open", other.refusal());

    ASSERT_EQ(ZOL_OK, speaker.open(&driver, 22050, 16, true, 0, 0));
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_STREQ("no sound channels", speaker.refusal());
    EXPECT_EQ(ZOL_ERROR_REFUSED, speaker.playMusic(&music, 0));
    EXPECT_STREQ("no music channels", speaker.refusal());
}

} // namespace

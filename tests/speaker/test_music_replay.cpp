// Music channels that replay their song: output, song end, position, steering, bad modules.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zol.hpp"
#include "zolModBuilder.hpp"

namespace {
constexpr unsigned int rate = 44100;
constexpr unsigned int blockFrames = 1024;

std::vector<unsigned char> fixture(const char* name) {
    std::ifstream in(std::string(ZOL_REPLAY_FIXTURES) + "/protracker/" + name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReplaySpeaker : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(speaker.open(&driver, rate, 16, true, 1, 1), ZOL_OK); }

    // Loads image, kept by the test, without copying it.
    void load(std::vector<unsigned char> image) {
        this->image = std::move(image);
        ASSERT_EQ(music.load(this->image.data(), static_cast<unsigned int>(this->image.size()), 0), ZOL_OK);
    }

    // Renders frames; returns the largest sample magnitude.
    int render(unsigned int frames) {
        std::vector<unsigned char> out(frames * 4);
        EXPECT_EQ(driver.render(out.data(), static_cast<int>(out.size())), 0);
        int loudest = 0;
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            const int v = static_cast<int16_t>(out[i] | (out[i + 1] << 8));
            loudest = std::max(loudest, v < 0 ? -v : v);
        }
        return loudest;
    }

    zolChannel& channel() { return *speaker.channel(0); }

    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    std::vector<unsigned char> image;
};

TEST_F(ReplaySpeaker, OnlyTheReplayFlagMakesAMusicChannelSound) {
    load(fixture("PortaTarget.mod"));
    ASSERT_EQ(speaker.playMusic(&music, 0), 0);
    EXPECT_EQ(render(rate), 0);
    EXPECT_EQ(channel().position(), 0u);
    speaker.stopMusics();
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_REPLAY), 0);
    EXPECT_GT(render(rate), 1000);
    EXPECT_GT(channel().position(), 0u);
}

TEST_F(ReplaySpeaker, OncePlaysOnePassThenReportsTheEnd) {
    load(fixture("PatternJump.mod"));
    const unsigned long long pass = music.duration(rate);
    ASSERT_GT(pass, 0u);
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE), 0);
    unsigned long long frames = 0;
    while (channel().playing() && frames < 10 * pass) {
        render(blockFrames);
        frames += blockFrames;
    }
    EXPECT_FALSE(channel().playing());
    EXPECT_GE(frames, pass);
    EXPECT_LT(frames, pass + blockFrames);
    zolEvent event;
    ASSERT_TRUE(speaker.nextEvent(event));
    EXPECT_EQ(event.channel, 0);
    EXPECT_EQ(event.reason, ZOL_EVENT_REACHED_END);
    EXPECT_EQ(event.music, &music);
}

TEST_F(ReplaySpeaker, WithoutOnceTheSongLoopsAtItsRestart) {
    load(fixture("PortaTarget.mod"));
    const unsigned long long pass = music.duration(rate);
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_REPLAY), 0);
    unsigned int highest = 0;
    for (unsigned long long frames = 0; frames < pass + rate; frames += blockFrames) {
        render(blockFrames);
        highest = std::max(highest, channel().position());
    }
    EXPECT_TRUE(channel().playing());
    EXPECT_LT(channel().position(), highest); // back near the start
}

TEST_F(ReplaySpeaker, PositionFollowsTheSongAndJumpsIt) {
    load(fixture("PortaTarget.mod"));
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_REPLAY), 0);
    // Speed 6 at tempo 125: a row is 6 x 882 frames.
    render(6 * 882 * 3 + 10);
    EXPECT_EQ(channel().position(), 3u);
    // The song continues at the new row from its next tick.
    channel().position(20);
    EXPECT_EQ(channel().position(), 20u);
    render(882);
    EXPECT_EQ(channel().position(), 20u);
    render(6 * 882);
    EXPECT_EQ(channel().position(), 21u);
}

TEST_F(ReplaySpeaker, PauseVolumeAndTheGroupVolumeActOnTheReplay) {
    load(fixture("PortaTarget.mod"));
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_REPLAY), 0);
    const int full = render(rate / 2);
    ASSERT_GT(full, 1000);
    speaker.pauseMusics();
    const unsigned int paused = channel().position();
    EXPECT_EQ(render(rate / 2), 0);
    EXPECT_EQ(channel().position(), paused);
    speaker.unpauseMusics();
    speaker.volumeMusics(16);
    const int quarter = render(rate / 2);
    EXPECT_GT(quarter, 0);
    EXPECT_LE(quarter, full / 3);
    channel().volume(0);
    render(blockFrames); // the tracks take the new volume at their next tick
    EXPECT_EQ(render(rate / 4 - 1), 0);
}

// Each plays for a few seconds, once and looping, without reading outside its image
// (AddressSanitizer checks that) and without hanging.
TEST_F(ReplaySpeaker, InvertLoopChangesACopyAndEveryPlaybackStartsFromTheModule) {
    // A loop of one value is a constant level: what moves is what EFx inverts.
    ModSpec spec;
    spec.orders = {0};
    spec.samples = {{32, 0, 64, 0, 32}};
    std::vector<unsigned char> module = buildMod(spec);
    std::fill(module.end() - 64, module.end(), 0x20);
    setCell(module, 4, 0, 0, 0, 428, 1, 0xE, 0xFF);
    const auto renderSecond = [this](unsigned int flags) {
        EXPECT_EQ(speaker.playMusic(&music, flags), 0);
        std::vector<unsigned char> out(rate * 4);
        EXPECT_EQ(driver.render(out.data(), static_cast<int>(out.size())), 0);
        speaker.stopMusics();
        return out;
    };
    load(module);
    const std::vector<unsigned char> first = renderSecond(ZOL_PLAY_REPLAY);
    EXPECT_EQ(image, module) << "the host's module was written";
    EXPECT_EQ(renderSecond(ZOL_PLAY_REPLAY), first) << "the second playback heard the first one's inverted bytes";

    setCell(module, 4, 0, 0, 0, 428, 1, 0xE, 0xF0);
    load(module);
    EXPECT_NE(renderSecond(ZOL_PLAY_REPLAY), first) << "EFx made no difference";
}

TEST_F(ReplaySpeaker, BrokenModulesPlaySafely) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<unsigned char>& image);
    };
    const Case cases[] = {
        {"loop past the sample end", [](std::vector<unsigned char>& m) { putBigEndian16(m, 20 + 26, 5000); }},
        {"loop running past the end", [](std::vector<unsigned char>& m) { putBigEndian16(m, 20 + 28, 60000); }},
        {"offset past the end", [](std::vector<unsigned char>& m) { setCell(m, 4, 0, 1, 1, 428, 1, 0x9, 0xFF); }},
        {"F00 on the first row", [](std::vector<unsigned char>& m) { setCell(m, 4, 0, 0, 2, 0, 0, 0xF, 0); }},
        {"song length 200", [](std::vector<unsigned char>& m) { m[950] = 200; }},
        {"notes outside the table", [](std::vector<unsigned char>& m) {
             setCell(m, 4, 0, 2, 0, 50, 1, 0x0, 0xFF);
             setCell(m, 4, 0, 3, 1, 4000, 1, 0x1, 0xFF);
             setCell(m, 4, 0, 4, 2, 1, 1, 0x4, 0xFF);
         }},
        {"empty and unknown samples", [](std::vector<unsigned char>& m) {
             setCell(m, 4, 0, 1, 0, 428, 31, 0x0, 0);
             setCell(m, 4, 0, 2, 1, 428, 17, 0xE, 0x91);
             setCell(m, 4, 0, 3, 2, 428, 0xC8, 0x0, 0); // a cell naming sample 200
         }},
        {"pattern jumps in a circle", [](std::vector<unsigned char>& m) {
             setCell(m, 4, 0, 0, 3, 0, 0, 0xE, 0x61);
             setCell(m, 4, 0, 1, 3, 0, 0, 0xB, 0x00);
         }},
        {"patterns past the image", [](std::vector<unsigned char>& m) { m[952] = 60; }},
        {"sample data cut off", [](std::vector<unsigned char>& m) { m.resize(m.size() - 300); }},
    };
    for (const Case& c : cases) {
        for (const unsigned int flags : {ZOL_PLAY_REPLAY, ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE}) {
            ModSpec spec;
            spec.songLength = 1;
            spec.orders = {0};
            spec.samples = {{200, 0, 64, 10, 50}, {0, 0, 64, 0, 0}, {100, 15, 40, 0, 1}};
            std::vector<unsigned char> broken = buildMod(spec);
            c.damage(broken);
            load(broken);
            ASSERT_EQ(speaker.playMusic(&music, flags), 0) << c.what;
            for (unsigned int frames = 0; frames < 3 * rate && channel().playing(); frames += blockFrames)
                render(blockFrames);
            speaker.stopMusics();
            EXPECT_LT(music.duration(rate), 6ull * 3600 * rate) << c.what;
        }
    }
}
} // namespace

TEST_F(ReplaySpeaker, FadesOfAReplayedSongStepEverySubBlock) {
    load(fixture("PortaTarget.mod"));
    ASSERT_EQ(speaker.playMusic(&music, ZOL_PLAY_REPLAY), 0);
    const unsigned int frames = 100 * rate / 1000;
    // After one block the level is the one of its last 256-frame step, not of the block's end.
    const unsigned int lastStep = blockFrames - 256;
    channel().fadeTo(0, 100);
    render(blockFrames);
    EXPECT_EQ(channel().volume(), 64 - lastStep * 64 / frames);
    channel().volume(64);
    speaker.fadeMusics(0, 100);
    render(blockFrames);
    EXPECT_EQ(speaker.volumeMusics(), 64 - lastStep * 64 / frames);
    speaker.volumeMusics(64);

    const unsigned int id = channel().playbackId();
    channel().stopAfter(100);
    render(frames + 256);
    EXPECT_FALSE(channel().playing());
    EXPECT_EQ(render(blockFrames), 0);
    zolEvent e;
    ASSERT_TRUE(speaker.nextEvent(e));
    EXPECT_EQ(e.reason, ZOL_EVENT_FADED);
    EXPECT_EQ(e.playbackId, id);
    EXPECT_EQ(e.music, &music);
}

// XM modules through zolMusic and the speaker: one pass as long as openmpt123's, and the test
// modules that stay quiet when played as FastTracker 2 plays them.
#include <gtest/gtest.h>

#include <stdint.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "asset/zolTrackerModule.hpp"
#include "channel/zolModReplay.hpp"
#include "trackerPassLength.hpp"
#include "zol.hpp"

namespace {

const std::string fixtures = std::string(ZOL_TRACKER_FIXTURES) + "/";

// Passes as `openmpt123 --info NAME` gives them (trackerPassLength.hpp). The PatLoop modules
// check FT2's course: a pattern after a loop's jump back starts at the loop's row, a break
// beside a loop wins, and the pass ends at a row played again with the same loop counts.
// PatLoop-Jumps-patterns and PatLoop-Nested-patterns are PatLoop-Jumps and PatLoop-Nested
// without their instruments (README.md).
const TrackerPass passes[] = {
    {"ArpeggioClamp.xm", 781, 32},       {"BidiPrecision.xm", 1920, 125},
    {"DelayCombination.xm", 360, 125},   {"DelayVolume.xm", 960, 125},
    {"E90.xm", 3720, 125},               {"FineVol-LinkMem.xm", 1440, 125},
    {"NoteOffFade.xm", 480, 125},        {"OffsetRange.xm", 360, 125},
    {"PanMemory.xm", 1920, 125},         {"PanMemory2.xm", 1920, 125},
    {"PanSlideMem.xm", 480, 125},        {"PanSustainRelease.xm", 3840, 125},
    {"PatLoop-Infinite.xm", 720, 125},   {"PatLoop-Jumps-patterns.xm", 5984, 32},
    {"PatLoop-Nested-patterns.xm", 28080, 125}, {"PatLoop-Various.xm", 2160, 125},
    {"PatternDelay-NoteDelay.xm", 7968, 32},
    {"Pickup.xm", 428, 140},             {"Porta-LinkMem.xm", 9000, 80},
    {"Porta-LinkMem_old.xm", 3840, 125}, {"PortaJustStoppedNote.xm", 480, 125},
    {"PortaResetDirection.xm", 7680, 125}, {"SamplePortaInInstrument.xm", 960, 125},
    {"SetEnvPos.xm", 1920, 125},         {"TremorRecover.xm", 720, 125},
    {"delay2.xm", 960, 125},             {"envretrig.xm", 720, 125},
    {"pathead.xm", 1920, 125},
};

TEST(XmMusic, PassLastsAsOpenmptPlaysIt) {
    expectPassesLastAsOpenmptPlaysThem(fixtures, passes);
}

// PatLoop-Overflow's loop leaves row 3 for the next pattern, which has two. openmpt123 ignores
// such a row and plays that pattern from its top (1320 ms, "fail"); FT2 goes past its end and
// on to the song's start (OpenMPT's own description of the test), where the pass ends.
// Its 9 rows of 120 ms are those of pattern 0 with both loops.
TEST(XmMusic, LoopRowPastTheNextPatternsEndMovesOn) {
    zolMusic music;
    ASSERT_EQ(music.load((fixtures + "PatLoop-Overflow.xm").c_str(), 0), ZOL_OK);
    EXPECT_EQ(music.duration(44100), 9u * 5292u);
}

// Finetune-Precision plays C-4 on twelve samples of finetunes 0, 2, 4 .. 22; FT2 hears no
// finetune's lower three bits, so that its recording (dropped from this copy, README.md) steps
// in pitch every fourth row only: each row's linear period, 4 lower every fourth row.
TEST(XmMusic, FinetuneIsHeardInStepsOf8) {
    std::ifstream in(fixtures + "Finetune-Precision-tones.xm", std::ios::binary);
    const std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<zolTrackerModule> module;
    ASSERT_EQ(zolLoadTrackerModule(image.data(), image.size(), module), ZOL_OK);
    static zolModReplay replay;
    static const unsigned long long noSteps[1] = {0};
    replay.start(*module, 44100, noSteps, true);
    std::vector<unsigned int> periods;
    while (replay.tick())
        if (replay.tickInRow() == 0) periods.push_back(replay.voice(0).period);
    std::vector<unsigned int> expected;
    for (unsigned int row = 0; row < 12; ++row) expected.push_back(4608 - 4 * (row / 4));
    EXPECT_EQ(periods, expected);
}

// Plays a module once through a speaker at 44100 Hz stereo: its interleaved frames.
std::vector<int16_t> renderOnce(const std::string& name) {
    const unsigned int rate = 44100;
    zolRenderDriver driver;
    zolSpeaker speaker;
    EXPECT_EQ(speaker.open(&driver, rate, 16, true, 1, 0), ZOL_OK);
    zolMusic music;
    EXPECT_EQ(music.load((fixtures + name).c_str(), 0), ZOL_OK);
    EXPECT_GE(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_ONCE), 0);
    std::vector<int16_t> out;
    std::vector<int16_t> block(2 * 1024);
    while (speaker.playingChannelMusics() > 0 && out.size() < 2ull * 60 * rate) {
        EXPECT_EQ(driver.render(reinterpret_cast<unsigned char*>(block.data()), static_cast<int>(block.size() * 2)), 0);
        out.insert(out.end(), block.begin(), block.end());
    }
    speaker.close();
    return out;
}

// The RMS of each side of frames first..last of a render, as a fraction of full scale.
struct Sides {
    double left = 0, right = 0;
};

Sides sidesOf(const std::vector<int16_t>& frames, size_t first, size_t last) {
    double squares[2] = {};
    for (size_t i = 2 * first; i < 2 * last && i < frames.size(); ++i)
        squares[i % 2] += (frames[i] / 32768.0) * (frames[i] / 32768.0);
    Sides sides;
    if (last > first) {
        sides.left = std::sqrt(squares[0] / static_cast<double>(last - first));
        sides.right = std::sqrt(squares[1] / static_cast<double>(last - first));
    }
    return sides;
}

Sides playOnce(const std::string& name) {
    const std::vector<int16_t> frames = renderOnce(name);
    return sidesOf(frames, 0, frames.size() / 2);
}

// Test modules whose one track plays a quirk and the other its inverse: played as FT2 plays
// them they stay quiet (here at most 0.0031 of full scale on a side; openmpt123 0.0010 to 0.0021
// over both). Before the replay knew each quirk they were as loud as a tune: SetEnvPos 0.064
// (Lxx moved the panning envelope without a sustaining volume envelope), PortaResetDirection
// 0.27 (the tone portamento's kept direction), SamplePortaInInstrument 0.059 (a note delay
// beside Mx), PanSustainRelease 0.098 (a panning envelope released from its sustain).
TEST(XmMusic, QuirkModulesStayQuiet) {
    for (const char* name : {"E90.xm", "FineVol-LinkMem.xm", "PanMemory2.xm", "PanSlideMem.xm", "SetEnvPos.xm",
                             "PortaResetDirection.xm", "SamplePortaInInstrument.xm", "PanSustainRelease.xm"}) {
        SCOPED_TRACE(name);
        const Sides sides = playOnce(name);
        EXPECT_LT(sides.left, 0.004);
        EXPECT_LT(sides.right, 0.004);
    }
}

// FT2PanLaw pans two tracks of one tone, 240 ms a step, to the centre, 0 and 240, 0 and 255,
// the centre, 0 alone and 255 alone. FT2 pans by the square root: each side, as a fraction of
// the first step's, within 0.01 of FT2's own recording of the song (README.md; the linear law
// would give 1.06/0.94 for the second step).
TEST(XmMusic, PansByFt2sSquareRootLaw) {
    const std::vector<int16_t> frames = renderOnce("FT2PanLaw-tones.xm");
    const double recorded[6][2] = {{1.000, 1.000}, {0.898, 0.691}, {0.763, 0.715},
                                   {0.999, 0.999}, {0.716, 0.000}, {0.040, 0.713}};
    const size_t step = 44100 * 240 / 1000;
    // The middle of each step, away from the pan changes.
    const Sides first = sidesOf(frames, step / 5, step - step / 5);
    ASSERT_GT(first.left, 0.01);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const Sides sides = sidesOf(frames, k * step + step / 5, (k + 1) * step - step / 5);
        EXPECT_NEAR(sides.left / first.left, recorded[k][0], 0.01);
        EXPECT_NEAR(sides.right / first.left, recorded[k][1], 0.01);
    }
}

// PanMemory's notes are all panned to 240 (CF) when the pans' memory is kept as FT2 keeps it:
// by FT2's square-root law the left side then plays sqrt(16 / 240) = 0.258 of the right (at
// the centre, with the memory lost, as much as the right).
TEST(XmMusic, PansAsTheSongSetsThem) {
    const Sides sides = playOnce("PanMemory.xm");
    EXPECT_GT(sides.right, 0.05);
    EXPECT_NEAR(sides.left / sides.right, 0.258, 0.02);
}

} // namespace

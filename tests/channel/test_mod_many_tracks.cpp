// MODs of more than four tracks as the trackers that wrote them play them: notes over seven
// octaves at their nearest note, slides from period 14 to 3424; a four-track MOD of the same
// cells keeps ProTracker's three octaves. The expected periods are openmpt123 0.6.9's and
// xmp 4.1.0's, measured from their renders of these cells (both agree on every one here).
#include <gtest/gtest.h>

#include <vector>

#include "channel/zolModReplay.hpp"
#include "zol.hpp"
#include "zolModBuilder.hpp"

namespace {
constexpr unsigned int rate = 44100;

struct Cell {
    unsigned int period, effect, parameter;
};

struct PeriodCase {
    const char* name;
    std::vector<Cell> rows; // track 0 of rows 0.., sample 1 on every note
    unsigned int finetune;
    // Track 0's period on every tick (speed 6) of the rows, as four and as six tracks play them
    // (none: not compared).
    std::vector<unsigned int> fourTracks, sixTracks;
};

std::vector<unsigned char> moduleOf(const PeriodCase& c, unsigned int tracks) {
    ModSpec spec;
    spec.signature = tracks == 4 ? "M.K." : "6CHN";
    spec.tracks = tracks;
    spec.samples = {{16, c.finetune, 64, 0, 16}};
    std::vector<unsigned char> image = buildMod(spec);
    for (size_t r = 0; r < c.rows.size(); ++r) {
        const Cell& cell = c.rows[r];
        setCell(image, tracks, 0, static_cast<unsigned int>(r), 0, cell.period, cell.period ? 1 : 0, cell.effect,
                cell.parameter);
    }
    return image;
}

std::vector<unsigned int> periodsOf(const std::vector<unsigned char>& image, size_t ticks) {
    static unsigned long long steps[zolSpeaker::periodCount];
    zolBuildReplaySteps(rate, steps);
    zolModReplay replay;
    replay.start(zolModSong::of(image.data(), image.size()), rate, steps, true);
    std::vector<unsigned int> heard;
    while (heard.size() < ticks && replay.tick()) heard.push_back(replay.voice(0).sounding ? replay.voice(0).period : 0);
    return heard;
}

std::vector<unsigned int> repeated(std::vector<unsigned int> ticks) {
    std::vector<unsigned int> out;
    for (unsigned int period : ticks) out.insert(out.end(), 6, period);
    return out;
}

TEST(ModManyTracks, NotesAndSlidesReachPastProTrackersOctaves) {
    const PeriodCase cases[] = {
        // ProTracker finds the first of its periods at or below the note (0 past its highest note: silence);
        // the other trackers take the nearest note of seven octaves.
        {"notes", {{1712, 0, 0}, {1000, 0, 0}, {900, 0, 0}, {100, 0, 0}, {57, 0, 0}, {14, 0, 0}}, 0,
         repeated({856, 856, 856, 0, 0, 0}), repeated({1712, 1017, 907, 101, 57, 14})},
        {"finetune +1 rows", {{1712, 0, 0}, {57, 0, 0}}, 1, repeated({850, 0}), repeated({1699, 56})},
        {"slide up", {{60, 1, 8}, {0, 1, 8}}, 0, {}, {60, 52, 44, 36, 28, 20, 20, 14, 14, 14, 14, 14}},
        {"slide down", {{1500, 2, 0xC0}, {0, 2, 0xC0}}, 0,
         {856, 856, 856, 856, 856, 856, 856, 856, 856, 856, 856, 856},
         {1525, 1717, 1909, 2101, 2293, 2485, 2485, 2677, 2869, 3061, 3253, 3424}},
        // ProTracker's arpeggio on its period 0 reads past its table's row.
        {"arpeggio", {{57, 0, 0x37}}, 0, {0, 757, 601, 0, 757, 601}, {57, 47, 37, 57, 47, 37}},
        // ProTracker's targets past its octaves are its row's 0 and its lowest note: no slide.
        {"tone portamento", {{856, 0, 0}, {28, 3, 0xFF}, {1712, 3, 0xFF}, {0, 3, 0xFF}}, 0,
         std::vector<unsigned int>(24, 856),
         {856, 856, 856, 856, 856, 856, 856, 601, 346, 91, 28, 28, 28, 283, 538, 793, 1048, 1303,
          1303, 1558, 1712, 1712, 1712, 1712}},
    };
    for (const PeriodCase& c : cases) {
        if (!c.fourTracks.empty()) {
            EXPECT_EQ(c.fourTracks, periodsOf(moduleOf(c, 4), c.fourTracks.size())) << c.name << ", four tracks";
        }
        EXPECT_EQ(c.sixTracks, periodsOf(moduleOf(c, 6), c.sixTracks.size())) << c.name << ", six tracks";
    }
}

// A period past the table of steps plays at its own step, not at the table's last.
TEST(ModManyTracks, PeriodsPastTheStepTableKeepTheirPitch) {
    const PeriodCase c{"", {{1712, 2, 0xFF}, {0, 2, 0xFF}, {0, 2, 0xFF}}, 0, {}, {}};
    const std::vector<unsigned char> image = moduleOf(c, 6);
    static unsigned long long steps[zolSpeaker::periodCount];
    zolBuildReplaySteps(rate, steps);
    zolModReplay replay;
    replay.start(zolModSong::of(image.data(), image.size()), rate, steps, true);
    unsigned int checked = 0;
    while (replay.tick()) {
        const zolReplayVoice& v = replay.voice(0);
        EXPECT_EQ(zolReplayStep(v.period, rate), v.step) << "period " << v.period;
        if (v.period >= zolSpeaker::periodCount) ++checked;
    }
    EXPECT_GT(checked, 5u);
}
} // namespace

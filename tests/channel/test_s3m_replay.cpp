// The Scream Tracker 3 replay against per-tick reference states of S3M test modules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "asset/zolTrackerModule.hpp"
#include "channel/zolModReplay.hpp"
#include "channel/zolModSong.hpp"
#include "zol.hpp"
#include "zolTickReference.hpp"

namespace {
using namespace zolTickReference;
const std::string fixtures = std::string(ZOL_REPLAY_FIXTURES) + "/screamtracker/";
constexpr unsigned int rate = 44100;
// ST3's periods are four times the reference's, which counts Amiga periods x 4096.
constexpr long long referencePeriodScale = 4096 / 4;

// So that positions check where samples start, end and loop (the period column checks the
// pitch), voices advance here at the reference's own pitch.
uint64_t referenceStep(long long exactPeriod) {
    const long double hz = 14317056.0L * 4096.0L / (4.0L * static_cast<long double>(exactPeriod));
    return static_cast<uint64_t>(hz / rate * 65536.0L) << 16;
}

std::vector<TickState> replay(const zolTrackerModule& module, const std::vector<TickState>& reference) {
    static zolModReplay r;
    return replayTicks(
        startTrackerReplay(r, module, rate), rate, reference,
        [](const zolReplayVoice& v) {
            return VoiceState{v.period, v.volume, static_cast<long long>(v.samplePosition()),
                              static_cast<long long>(v.blockBytes), 1, false, v.starts};
        },
        referenceStep, true);
}

class ScreamTrackerStates : public ::testing::TestWithParam<Reference> {};

TEST_P(ScreamTrackerStates, EveryTickMatches) {
    const std::string name = GetParam().name;
    std::unique_ptr<zolTrackerModule> module;
    std::vector<TickState> expected;
    ASSERT_NO_FATAL_FAILURE(loadTrackerReference(fixtures + name, ".s3m", module, expected));
    const std::vector<TickState> actual = replay(*module, expected);
    compareTicks(GetParam(), expected, actual,
                 {referencePeriodScale, true, [](long long period) { return period / referencePeriodScale; },
                  [](long long period) { return period; }});
}

// Rows of one track where the replay and the reference part ways, each for the reason given.
const char* const vibratoDrift =
    "the sample position three frames behind the reference's, after three vibrato rows on one note: the "
    "reference's vibrato periods have fractions, ST3's (and this replay's) are whole; volume and period agree";
const char* const retriggerCount =
    "the reference retriggers Q82 on the first tick of its first row, 12 ticks after the note; ST3 counts "
    "from the row the retriggers begin on (OxxMemoryWithRetrig's twin tracks play alike only so), the first "
    "retrigger on tick 2";
const char* const loopPhase =
    "one tick where the sample position is two frames from the reference's just after a loop's wrap; the "
    "ticks around it agree";
const char* const upperPeriod =
    "ST3 keeps periods at or below 32767 (OpenMPT's PeriodLimitUpper); the reference slides on past it";
const char* const fastPhase =
    "period 64 (224 kHz, five sample frames an output frame): the players' phases part by more than a "
    "frame's worth on the last row";

const Reference references[] = {
    {"AmigaLimits", {{0, 9, 9, loopPhase}, {1, 9, 9, loopPhase}, {0, 15, 15, loopPhase}, {1, 15, 15, loopPhase}}},
    {"FreqLimits", {{0, 40, 63, upperPeriod}}},
    {"ParamMemory", {{0, 18, 18, vibratoDrift}, {1, 18, 18, vibratoDrift}, {0, 51, 51, retriggerCount}, {1, 51, 51, retriggerCount}}},
    {"PatternDelaysRetrig", {}},
    {"PeriodLimit", {{0, 9, 9, fastPhase}, {1, 9, 9, fastPhase}}},
    {"PortaSmpChange", {}},
};

INSTANTIATE_TEST_SUITE_P(ScreamTracker3, ScreamTrackerStates, ::testing::ValuesIn(references),
                         [](const ::testing::TestParamInfo<Reference>& info) { return std::string(info.param.name); });

// Each module's pass keeps its length at 1000 and 192000 Hz.
TEST(ScreamTrackerRates, PassesKeepTheirLengthAt1000And192000Hz) {
    for (const Reference& ref : references) {
        SCOPED_TRACE(ref.name);
        checkPassLengthsAtExtremeRates(fixtures + std::string(ref.name) + ".s3m", rate);
    }
}

// ST3 mixes louder as the master volume rises: the song's output follows it up to 64, where the
// replay's gains are at their ceiling.
TEST(ScreamTrackerMasterVolume, ScalesTheSongUpTo64) {
    std::vector<unsigned char> image = readFile(fixtures + "PortaSmpChange.s3m");
    ASSERT_GT(image.size(), 0x34u);
    const auto energy = [&image](unsigned int master) {
        image[0x33] = static_cast<unsigned char>((image[0x33] & 0x80) | master);
        zolRenderDriver driver;
        zolSpeaker speaker;
        zolMusic music;
        double sum = 0;
        if (speaker.open(&driver, rate, 16, true, 1, 0) != ZOL_OK ||
            music.load(image.data(), static_cast<unsigned int>(image.size()), 0) != ZOL_OK ||
            speaker.playMusic(&music, ZOL_PLAY_REPLAY) != 0)
            return sum;
        std::vector<unsigned char> block(4096);
        for (unsigned int i = 0; i < 2 * rate * 4 / block.size(); ++i) {
            driver.render(block.data(), static_cast<int>(block.size()));
            for (size_t b = 0; b < block.size(); b += 2) {
                const double v = static_cast<int16_t>(block[b] | (block[b + 1] << 8));
                sum += v * v;
            }
        }
        return sum;
    };
    const double full = energy(64);
    ASSERT_GT(full, 0);
    EXPECT_NEAR(0.25, energy(32) / full, 0.02); // half the amplitude
    EXPECT_NEAR(0.5625, energy(48) / full, 0.03);
    EXPECT_EQ(full, energy(127));
}
// One pass of a fixture, stereo, as the speaker mixes it: the RMS of the left side, of the
// right and of their difference.
struct SidesRms {
    double left = 0, right = 0, difference = 0;
};

SidesRms sidesOf(const std::string& name) {
    std::vector<unsigned char> image = readFile(fixtures + name + ".s3m");
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    SidesRms rms;
    EXPECT_EQ(ZOL_OK, speaker.open(&driver, rate, 16, true, 1, 0));
    EXPECT_EQ(ZOL_OK, music.load(image.data(), static_cast<unsigned int>(image.size()), 0)) << name;
    if (speaker.playMusic(&music, ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE) != 0) return rms;
    std::vector<unsigned char> block(4096);
    size_t frames = 0;
    while (speaker.channel(0)->playing() && frames < 120u * rate) {
        driver.render(block.data(), static_cast<int>(block.size()));
        for (size_t b = 0; b < block.size(); b += 4, ++frames) {
            const double l = static_cast<int16_t>(block[b] | (block[b + 1] << 8));
            const double r = static_cast<int16_t>(block[b + 2] | (block[b + 3] << 8));
            rms.left += l * l;
            rms.right += r * r;
            rms.difference += (l - r) * (l - r);
        }
    }
    for (double* v : {&rms.left, &rms.right, &rms.difference}) *v = frames ? std::sqrt(*v / frames) : 0;
    return rms;
}

// The test modules that check themselves (fixtures/screamtracker/README.md): quiet ones stay
// within a few steps of 16-bit silence, the others' two sides play alike. Before ST3's rules
// were kept (K and L sliding on their first tick, D0F not, a cut note retriggered, Q counting
// ticks from the note and taking its offset), the quiet ones reached 1000 and the sides
// differed by a third to a half of their level.
TEST(ScreamTrackerSelfChecks, QuietModulesStayQuietAndTwinTracksPlayAlike) {
    for (const char* quiet : {"OxxMemory", "VibratoTypeChange", "NoCombinedSlidesOnFirstTick-Normal",
                              "NoCombinedSlidesOnFirstTick-Fast"}) {
        const SidesRms rms = sidesOf(quiet);
        EXPECT_LT(rms.left + rms.right, 100) << quiet;
    }
    for (const char* alike : {"RetrigAfterNoteCut", "OxxMemoryWithRetrig"}) {
        const SidesRms rms = sidesOf(alike);
        EXPECT_GT(rms.left, 500) << alike;
        EXPECT_LT(rms.difference, 0.05 * rms.left) << alike << ": left " << rms.left << ", right " << rms.right;
    }
}
} // namespace

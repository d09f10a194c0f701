// The Scream Tracker 3 replay against per-tick reference states of S3M test modules.
#include <gtest/gtest.h>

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
    static const unsigned long long steps[1] = {0};
    r.start(module, rate, steps, true);
    std::vector<TickState> ticks;
    double time = 0;
    size_t next = 0;
    while (r.tick() && ticks.size() < 100000) {
        time += 2500.0 / r.currentTempo();
        TickState state;
        state.time = time;
        state.row = r.row();
        state.tick = r.tickInRow();
        for (unsigned int t = 0; t < r.trackCount(); ++t) {
            const zolReplayVoice& v = r.voice(t);
            if (v.sounding)
                state.voices[t] = VoiceState{v.period, v.volume, static_cast<long long>(v.samplePosition()),
                                             static_cast<long long>(v.blockBytes), 1, false, v.starts};
        }
        for (unsigned int t = 0; t < r.trackCount(); ++t) {
            zolReplayVoice& v = r.voice(t);
            while (next < reference.size() && reference[next].time < state.time - 1.5) ++next;
            if (next < reference.size() && reference[next].time < state.time + 1.5) {
                const auto played = reference[next].voices.find(t);
                if (played != reference[next].voices.end() && played->second.period > 0)
                    v.step = referenceStep(played->second.period);
                if (state.voices.count(t)) state.voices[t].framesPerFrame = static_cast<long long>(v.step >> 32) + 1;
            }
            const bool sounded = v.sounding;
            // The reference makes every tick a whole number of frames, as the test of MODs says.
            for (unsigned int frames = 5 * rate / (2 * r.currentTempo()); frames > 0;) {
                const unsigned int count = v.stretch(frames);
                if (count == 0) break;
                v.advance(count);
                frames -= count;
            }
            if (sounded && !v.sounding) state.voices[t].endsThisTick = true;
        }
        ticks.push_back(state);
    }
    return ticks;
}

class ScreamTrackerStates : public ::testing::TestWithParam<Reference> {};

TEST_P(ScreamTrackerStates, EveryTickMatches) {
    const std::string name = GetParam().name;
    const std::vector<unsigned char> image = readFile(fixtures + name + ".s3m");
    std::unique_ptr<zolTrackerModule> module;
    ASSERT_EQ(zolLoadTrackerModule(image.data(), image.size(), module), ZOL_OK);
    const std::vector<TickState> expected = readReference(fixtures + name + ".data");
    ASSERT_FALSE(expected.empty());
    const std::vector<TickState> actual = replay(*module, expected);
    compareTicks(GetParam(), expected, actual,
                 {referencePeriodScale, true, [](long long period) { return period / referencePeriodScale; },
                  [](long long period) { return period; }});
}

// Rows of one track where the replay and the reference part ways, each for the reason given.
const char* const sharedWavePosition =
    "open: in the reference the tremolo (R) of order 1 goes on from where a vibrato (H08) between its rows "
    "left the wave; this replay keeps the vibrato's and the tremolo's positions apart";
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
    {"ParamMemory", {{0, 5, 18, sharedWavePosition}, {1, 5, 18, sharedWavePosition}}},
    {"PatternDelaysRetrig", {}},
    {"PeriodLimit", {{0, 9, 9, fastPhase}, {1, 9, 9, fastPhase}}},
    {"PortaSmpChange", {}},
};

INSTANTIATE_TEST_SUITE_P(ScreamTracker3, ScreamTrackerStates, ::testing::ValuesIn(references),
                         [](const ::testing::TestParamInfo<Reference>& info) { return std::string(info.param.name); });

// At the extreme output rates each module's pass is its duration at 44100 Hz to within a tick's
// frames, every voice steps inside its block as the mixer steps it, and nothing overflows (the
// sanitizers watch).
TEST(ScreamTrackerRates, PassesKeepTheirLengthAt1000And192000Hz) {
    for (const Reference& ref : references) {
        SCOPED_TRACE(ref.name);
        const std::vector<unsigned char> image = readFile(fixtures + std::string(ref.name) + ".s3m");
        std::unique_ptr<zolTrackerModule> module;
        ASSERT_EQ(zolLoadTrackerModule(image.data(), image.size(), module), ZOL_OK);
        const double seconds = static_cast<double>(zolTrackerSongFrames(*module, rate)) / rate;
        for (unsigned int outputRate : {1000u, 192000u}) {
            static zolModReplay r;
            static unsigned long long steps[zolSpeaker::periodCount];
            zolBuildReplaySteps(outputRate, steps);
            r.start(*module, outputRate, steps, true);
            uint64_t frames = 0;
            while (r.tick()) {
                frames += r.tickFrames();
                for (unsigned int t = 0; t < r.trackCount(); ++t) {
                    zolReplayVoice& v = r.voice(t);
                    for (unsigned int left = r.tickFrames(); left > 0;) {
                        const unsigned int count = v.stretch(left);
                        if (count == 0) break;
                        ASSERT_LT(v.cursor >> 32, v.blockBytes);
                        v.advance(count);
                        left -= count;
                    }
                }
            }
            EXPECT_NEAR(static_cast<double>(frames) / outputRate, seconds, 2.5 / module->initialTempo + 1.0 / outputRate)
                << outputRate;
        }
    }
}

} // namespace

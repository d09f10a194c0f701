// The FastTracker 2 replay against per-tick reference states of XM test modules.
#include <gtest/gtest.h>

#include <ctype.h>

#include <string>
#include <utility>
#include <vector>

#include "asset/zolTrackerModule.hpp"
#include "channel/zolModReplay.hpp"
#include "channel/zolModSong.hpp"
#include "zol.hpp"
#include "zolTickReference.hpp"

namespace {
using namespace zolTickReference;
const std::string fixtures = std::string(ZOL_REPLAY_FIXTURES) + "/fasttracker/";
constexpr unsigned int rate = 44100;
// The reference counts Amiga periods x 4096 (C-4 of an untuned sample at 428), in both of XM's
// frequency modes: a pitch in Hz is this over the period.
constexpr long double referenceClock = 8363.0L * 428.0L * 4096.0L;

// So that positions check where samples start, end and loop (the period column checks the
// pitch), voices advance here at the reference's own pitch, to the step's full precision (a
// step cut to 16 bits of fraction falls a frame behind within a few dozen ticks of a long note).
uint64_t referenceStep(long long exactPeriod) {
    const long double hz = referenceClock / static_cast<long double>(exactPeriod);
    return static_cast<uint64_t>(hz / rate * 4294967296.0L);
}

// Where the reference counts the voice's position: a ping-pong loop's way back runs back
// through the written frames, where the replay plays its unrolled copy. A voice stepping
// several frames an output frame may stand past its loop's end until it next moves on, which
// wraps it: the position is counted as wrapped.
long long referencePosition(const zolTrackerModule& module, const zolReplayVoice& v) {
    long long position = static_cast<long long>(v.samplePosition());
    for (const zolTrackerModule::Instrument& instrument : module.instruments)
        for (const zolTrackerModule::Sample& sample : instrument.samples) {
            if (sample.bankOffset != v.blockBase || !sample.pingPong || sample.loopFrames == 0) continue;
            const long long start = sample.loopStart, written = sample.loopFrames / 2;
            if (position >= start + 2 * written) position = start + (position - start) % (2 * written);
            if (position >= start + written) return 2 * (start + written) - 1 - position;
            return position;
        }
    return position;
}

std::vector<TickState> replay(const zolTrackerModule& module, const std::vector<TickState>& reference) {
    static zolModReplay r;
    return replayTicks(
        startTrackerReplay(r, module, rate), rate, reference,
        [&module](const zolReplayVoice& v) {
            // The replay's pitch is the step it set for the tick; the reference's volume is heard
            // through the song's global volume.
            const long double hz = static_cast<long double>(v.step) * rate / 4294967296.0L;
            const long long period = hz > 0 ? static_cast<long long>(referenceClock / hz) : 0;
            const unsigned int volume = r.trackVolume(static_cast<unsigned int>(&v - &r.voice(0)));
            return VoiceState{period, volume, referencePosition(module, v), static_cast<long long>(v.blockBytes), 1,
                              false, v.starts};
        },
        referenceStep, true);
}

class FastTrackerStates : public ::testing::TestWithParam<Reference> {};

TEST_P(FastTrackerStates, EveryTickMatches) {
    const std::string name = GetParam().name;
    std::unique_ptr<zolTrackerModule> module;
    std::vector<TickState> expected;
    ASSERT_NO_FATAL_FAILURE(loadTrackerReference(fixtures + name, ".xm", module, expected));
    const std::vector<TickState> actual = replay(*module, expected);
    const ShownPeriod wholePeriod = [](long long period) { return period / 4096; };
    compareTicks(GetParam(), expected, actual, {1, true, wholePeriod, wholePeriod});
}

// Every module of the folder with a reference, each agreeing with it tick by tick but for the
// rows and passes named with libxmp's departure from FT2.
const char glissandoTie[] = "libxmp steps to the higher note at an exact halfway point";
const char glissandoFinetune[] = "libxmp hears the finetune's low 3 bits and slides to semitones of finetune 0";
const Reference references[] = {
    {"3xx-no-old-samp", {}},
    // Its tracker name is no tracker's, and libxmp then plays an offset past a sample's end from
    // the sample's start, where FT2 (and the replay, as for 3xx-no-old-samp) stops the note.
    {"3xx-no-old-samp-noft", {{0, 8, 15, "an offset past the end plays in libxmp's non-FT2 mode"}}},
    {"3xxins", {}},
    {"ArpSlide_old", {}},
    {"Arpeggio", {}},
    {"ArpeggioClamp_old", {}},
    {"E90", {}},
    {"EnvLoops", {}},
    {"EnvOff", {}},
    {"FineVol-LinkMem", {}},
    // Where the tone portamento stands exactly halfway between two semitones, libxmp steps to the
    // higher note (but for the first such row); FT2 keeps the lower one until the slide passes
    // halfway, as its recording on the module's second track shows (GlissandoStepsAsFt2Does).
    // On the last order's sample (finetune 127) libxmp plays the finetune's lower three bits and
    // slides to semitones of finetune 0, FT2 to semitones of finetune 120.
    {"Glissando",
     {{0, 24, 25, glissandoTie, 0}, {0, 40, 41, glissandoTie, 0}, {0, 56, 57, glissandoTie, 0},
      {0, 8, 9, glissandoTie, 1}, {0, 24, 25, glissandoTie, 1}, {0, 40, 41, glissandoTie, 1},
      {0, 56, 57, glissandoTie, 1}, {0, 0, 63, glissandoFinetune, 2}}},
    {"KeyOff2", {}},
    {"NoteLimit", {}},
    {"NoteLimit2", {}},
    {"NoteOff", {}},
    {"NoteOff2", {}},
    {"NoteOffFade", {}},
    {"NoteOffVolume", {}},
    {"OffDelay", {}},
    {"OffsetRange", {}},
    {"PanMemory2", {}},
    {"PanOff", {}},
    {"PanSlideMem", {}},
    // FT2 starts the pattern after a loop's jump back at the loop's row (so does openmpt123);
    // libxmp starts it at its first row. The first pass, up to the song's first wrap, agrees.
    {"PatLoop-Break", {}, "libxmp does not start the next pattern at the loop's row"},
    // The song loops for ever. Its pass ends at the first row played again with the loop counts
    // it had then, where openmpt123's ends; libxmp plays on through two more rounds.
    {"PatLoop-Weird", {}, nullptr, "libxmp ends the endless song's pass later"},
    {"PatternDelays", {}},
    {"PatternDelaysRetrig", {}},
    {"Pickup", {}},
    {"Porta-LinkMem", {}},
    {"Porta-LinkMem_old", {}},
    {"Porta-Pickup", {}},
    {"SetEnvPos", {}},
    {"TonePortamentoMemory", {}},
    {"TremoloWaveforms", {}},
    {"Tremor", {}},
    {"TremorInstr", {}},
    {"TremorRecover", {}},
    {"VibratoWaveforms", {}},
    {"delay1", {}},
    {"delay2", {}},
    {"delay3", {}},
    {"delaycut", {}},
    {"envretrig", {}},
    {"finetune", {}},
    {"key_off", {}},
    {"keyoff+instr", {}},
    {"pathead", {}},
    {"porta-offset", {}},
};

INSTANTIATE_TEST_SUITE_P(FastTracker2, FastTrackerStates, ::testing::ValuesIn(references),
                         [](const ::testing::TestParamInfo<Reference>& info) {
                             // Test names are letters, digits and underscores.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Glissando.xm's second track is FT2's own recording of the first: timed cycle by cycle, its
// pitch steps a semitone on tick 1 of rows 9, 25, 41 and 57 of each of the three orders, on
// samples tuned a semitone down, not at all and nearly a semitone up, to semitones at the
// sample's finetune (of which FT2 hears no lower three bits: 127 plays as 120). In the first
// two orders rows 8, 24, 40 and 56 stand exactly halfway between two semitones, where FT2 keeps
// the lower. Periods are FT2's linear ones: C-4 at finetune 0 is 4608, a semitone 64.
TEST(FastTrackerGlissando, GlissandoStepsAsFt2Does) {
    std::unique_ptr<zolTrackerModule> module;
    ASSERT_NO_FATAL_FAILURE(loadTrackerModule(fixtures + "Glissando.xm", module));
    static zolModReplay r;
    startTrackerReplay(r, *module, rate);
    using Steps = std::vector<std::pair<unsigned int, unsigned int>>; // row, period stepped to
    std::vector<Steps> steps(3);
    unsigned int last = 0;
    while (r.tick()) {
        const unsigned int period = r.voice(0).period;
        if (r.row() > 0 && period != last) {
            EXPECT_EQ(r.tickInRow(), 1u) << "order " << r.order() << " row " << r.row();
            if (r.order() < steps.size()) steps[r.order()].emplace_back(r.row(), period);
        }
        last = period;
    }
    EXPECT_EQ(steps[0], (Steps{{9, 4608}, {25, 4544}, {41, 4480}, {57, 4416}}));
    EXPECT_EQ(steps[1], (Steps{{9, 4544}, {25, 4480}, {41, 4416}, {57, 4352}}));
    EXPECT_EQ(steps[2], (Steps{{9, 4484}, {25, 4420}, {41, 4356}, {57, 4292}}));
}

// PatLoop-Break's and PatLoop-Weird's passes last as openmpt123's (--info): FT2's course after
// a loop, which the reference does not follow past the first wrap (above).
TEST(FastTrackerCourse, LoopPassesLastAsOpenmptPlaysThem) {
    for (const auto& pass : {std::make_pair("PatLoop-Break", 6720.0), std::make_pair("PatLoop-Weird", 3281.25)}) {
        SCOPED_TRACE(pass.first);
        std::unique_ptr<zolTrackerModule> module;
        ASSERT_NO_FATAL_FAILURE(loadTrackerModule(fixtures + pass.first + ".xm", module));
        EXPECT_NEAR(static_cast<double>(zolTrackerSongFrames(*module, rate)) * 1000 / rate, pass.second, 1.0);
    }
}

// Each module's pass keeps its length at 1000 and 192000 Hz.
TEST(FastTrackerRates, PassesKeepTheirLengthAt1000And192000Hz) {
    for (const Reference& ref : references) {
        SCOPED_TRACE(ref.name);
        checkPassLengthsAtExtremeRates(fixtures + std::string(ref.name) + ".xm", rate);
    }
}

} // namespace

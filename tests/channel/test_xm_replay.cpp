// The FastTracker 2 replay against per-tick reference states of XM test modules.
#include <gtest/gtest.h>

#include <ctype.h>

#include <string>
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
// pitch), voices advance here at the reference's own pitch.
uint64_t referenceStep(long long exactPeriod) {
    const long double hz = referenceClock / static_cast<long double>(exactPeriod);
    return static_cast<uint64_t>(hz / rate * 65536.0L) << 16;
}

// Where the reference counts the voice's position: a ping-pong loop's way back runs back
// through the written frames, where the replay plays its unrolled copy.
long long referencePosition(const zolTrackerModule& module, const zolReplayVoice& v) {
    const long long position = static_cast<long long>(v.samplePosition());
    for (const zolTrackerModule::Instrument& instrument : module.instruments)
        for (const zolTrackerModule::Sample& sample : instrument.samples) {
            if (sample.bankOffset != v.blockBase || !sample.pingPong || sample.loopFrames == 0) continue;
            const long long start = sample.loopStart, written = sample.loopFrames / 2;
            if (position >= start + written) return 2 * (start + written) - 1 - position;
            return position;
        }
    return position;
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
            // The replay's pitch is the step it set for the tick.
            const long double hz = static_cast<long double>(v.step) * rate / 4294967296.0L;
            const long long period = hz > 0 ? static_cast<long long>(referenceClock / hz) : 0;
            if (v.sounding)
                state.voices[t] = VoiceState{period, v.volume, referencePosition(module, v),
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

class FastTrackerStates : public ::testing::TestWithParam<Reference> {};

TEST_P(FastTrackerStates, EveryTickMatches) {
    const std::string name = GetParam().name;
    const std::vector<unsigned char> image = readFile(fixtures + name + ".xm");
    std::unique_ptr<zolTrackerModule> module;
    ASSERT_EQ(zolLoadTrackerModule(image.data(), image.size(), module), ZOL_OK);
    const std::vector<TickState> expected = readReference(fixtures + name + ".data");
    ASSERT_FALSE(expected.empty());
    const std::vector<TickState> actual = replay(*module, expected);
    const ShownPeriod wholePeriod = [](long long period) { return period / 4096; };
    compareTicks(GetParam(), expected, actual, {1, true, wholePeriod, wholePeriod});
}

// The modules whose every tick agrees with the reference. The others of the folder do not
// agree yet; where each first parts from it, and what that points at:
//   Arpeggio, ArpeggioClamp_old, ArpSlide_old: FT2's arpeggio order on rows of many ticks and
//     its clamp at the period table's end;
//   Glissando: where E3x's semitone steps move on (the first agree, a later one is a step late);
//   VibratoWaveforms, TremoloWaveforms: the depth and ramp of FT2's vibrato and tremolo waves
//     (a period unit, a few volume steps);
//   keyoff+instr, NoteOff2: the auto-vibrato's sweep and depth; EnvLoops, key_off: envelope
//     values at loop ends and after a K00 with an instrument (a volume step or more);
//   NoteOff, OffDelay, delaycut, delay1, delay3, envretrig: which key-offs and note delays start
//     the fadeout and give a volume back;
//   Tremor, TremorInstr: the tremor's count across rows and instruments;
//   3xxins, 3xx-no-old-samp-noft, TonePortamentoMemory, Porta-Pickup: tone portamento with an
//     instrument or sample change and its target's memory;
//   NoteLimit: notes past FT2's highest period; PanOff, PanMemory2: a note's start two frames
//     late after a pan change; PatLoop-Break, PatLoop-Weird: a loop or break meeting a jump.
const Reference references[] = {
    {"3xx-no-old-samp", {}},
    {"E90", {}},
    {"EnvOff", {}},
    {"FineVol-LinkMem", {}},
    {"KeyOff2", {}},
    {"NoteLimit2", {}},
    {"NoteOffFade", {}},
    {"NoteOffVolume", {}},
    {"OffsetRange", {}},
    {"PanSlideMem", {}},
    {"PatternDelays", {}},
    {"PatternDelaysRetrig", {}},
    {"Pickup", {}},
    {"Porta-LinkMem", {}},
    {"Porta-LinkMem_old", {}},
    {"SetEnvPos", {}},
    {"TremorRecover", {}},
    {"delay2", {}},
    {"finetune", {}},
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

// At the extreme output rates each module's pass is its duration at 44100 Hz to within a tick's
// frames, every voice steps inside its block as the mixer steps it, and nothing overflows (the
// sanitizers watch).
TEST(FastTrackerRates, PassesKeepTheirLengthAt1000And192000Hz) {
    for (const Reference& ref : references) {
        SCOPED_TRACE(ref.name);
        const std::vector<unsigned char> image = readFile(fixtures + std::string(ref.name) + ".xm");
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

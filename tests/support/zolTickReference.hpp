// Per-tick reference states of tracker modules (.data files) and their comparison with what a
// replay reports tick by tick. Each format's test drives its replay and says how its periods
// relate to the reference's; the reading, the matching of ticks and the report are shared.
#ifndef ZOL_TICK_REFERENCE_HPP
#define ZOL_TICK_REFERENCE_HPP

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "asset/zolTrackerModule.hpp"
#include "channel/zolModReplay.hpp"
#include "channel/zolModSong.hpp"
#include "zol.hpp"

namespace zolTickReference {

// The reference's own steps are not quite reproduced here: positions agree to a frame when a
// note starts and drift apart by about a frame every 64 ticks it plays on without a restart.
constexpr long long positionTolerance = 1;
constexpr long long ticksPerFrameOfDrift = 64;

inline std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct VoiceState {
    long long period; // the reference's: Amiga period x 4096; the replay's: as its test counts it
    unsigned int volume;
    long long position;
    long long blockFrames;    // the replay's block, over which positions wrap
    long long framesPerFrame; // the replay's: whole sample frames an output frame moves on, at least 1
    bool endsThisTick;        // the replay's voice falls silent within this tick
    unsigned int starts;      // the replay's voice's note starts so far
};
// The reference starts its clock again each time a song goes on past its last order (a pattern
// loop or a break running across the song's end): each such pass counts from its own multiple
// of this.
constexpr double passSpan = 1e9;

struct TickState {
    double time = 0; // milliseconds after the tick, as the reference counts them, plus the pass's span
    unsigned int row = 0, tick = 0;
    unsigned int order = 0; // the replay's (the reference does not list it)
    std::map<unsigned int, VoiceState> voices; // by track
};

// One line per tick and sounding voice: time row tick track period*4096 note sample
// volume*16 pan position [filter...].
inline std::vector<TickState> readReference(const std::string& path) {
    std::ifstream in(path);
    std::vector<TickState> ticks;
    std::string line;
    double lastTime = -1, clock = 0, pass = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long row, tick, track, period, note, sample, volume, pan, position;
        double time;
        if (!(fields >> time >> row >> tick >> track >> period >> note >> sample >> volume >> pan >> position)) continue;
        if (time < clock) pass += passSpan;
        clock = time;
        time += pass;
        if (time != lastTime) {
            ticks.emplace_back();
            ticks.back().time = time;
            ticks.back().row = static_cast<unsigned int>(row);
            ticks.back().tick = static_cast<unsigned int>(tick);
            lastTime = time;
        }
        ticks.back().voices[static_cast<unsigned int>(track)] =
            VoiceState{period, static_cast<unsigned int>(volume / 16), position, 0, 1, false, 0};
    }
    return ticks;
}

// The period a report shows for a state's stored one.
using ShownPeriod = long long (*)(long long);

inline std::string describe(const TickState& s, ShownPeriod shown) {
    std::ostringstream out;
    out << "row " << s.row << " tick " << s.tick;
    for (const auto& v : s.voices)
        out << " | t" << v.first << " p" << shown(v.second.period) << " v" << v.second.volume << " @" << v.second.position;
    return out.str();
}

// An S3M or XM replay works out its own steps: any table, not null, lets its voices move.
inline zolModReplay& startTrackerReplay(zolModReplay& r, const zolTrackerModule& module, unsigned int rate) {
    static const unsigned long long noSteps[1] = {0};
    r.start(module, rate, noSteps, true);
    return r;
}

// Runs a started replay tick by tick as the mixer steps its voices. Where the reference lists a
// voice, it advances at the reference's pitch (step(period)), so that positions check where
// samples start, end, loop and swap while the period column checks the pitch. report(voice)
// gives a sounding voice's state; with stepsWidenTolerance a voice's tolerance counts in the
// whole sample frames its step moves on an output frame.
template <typename Report, typename Step>
std::vector<TickState> replayTicks(zolModReplay& r, unsigned int rate, const std::vector<TickState>& reference,
                                   Report&& report, Step&& step, bool stepsWidenTolerance) {
    std::vector<TickState> ticks;
    double time = 0;
    unsigned int wraps = 0, wrapsBefore = 0; // the pass timed, and the wraps before this tick
    size_t next = 0; // the first reference tick not yet reached
    while (r.tick() && ticks.size() < 100000) {
        // The sequencer counts a wrap when it moves on after a row's first tick; the pass begins
        // with the next row read.
        if (r.tickInRow() == 0 && wrapsBefore != wraps) time = passSpan * (wraps = wrapsBefore);
        wrapsBefore = r.wraps();
        // The reference times a tick by the tempo just set; ProTracker's timer takes it a tick later.
        time += 2500.0 / r.currentTempo();
        TickState state;
        state.time = time;
        state.row = r.row();
        state.order = r.order();
        state.tick = r.tickInRow();
        for (unsigned int t = 0; t < r.trackCount(); ++t) {
            const zolReplayVoice& v = r.voice(t);
            if (v.sounding) state.voices[t] = report(v);
        }
        for (unsigned int t = 0; t < r.trackCount(); ++t) {
            zolReplayVoice& v = r.voice(t);
            // The reference's times are whole milliseconds that drift from the exact ones by more
            // than a millisecond over a long song at a tempo whose tick is not whole: its tick is
            // the one within half a tick.
            const double halfTick = 1250.0 / r.currentTempo();
            while (next < reference.size() && reference[next].time < state.time - halfTick) ++next;
            if (next < reference.size() && reference[next].time < state.time + halfTick) {
                const auto played = reference[next].voices.find(t);
                if (played != reference[next].voices.end() && played->second.period > 0)
                    v.step = step(played->second.period);
                if (stepsWidenTolerance && state.voices.count(t))
                    state.voices[t].framesPerFrame = static_cast<long long>(v.step >> 32) + 1;
            }
            const bool sounded = v.sounding;
            // The reference makes every tick a whole number of frames.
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

// Rows of one track where the replay and the reference part ways, in one order or in all; the
// track is not compared there, for the reason given.
struct Difference {
    unsigned int track, firstRow, lastRow;
    const char* why;
    int order = -1; // -1: in every order
};

struct Reference {
    const char* name;
    std::vector<Difference> differences;
    // Why only the first pass, up to the song's first wrap, is compared; null: every pass.
    const char* laterPassesDiffer = nullptr;
    // Why the reference plays on after the replay's single pass ends; null: it ends there too.
    const char* referencePlaysOn = nullptr;
};

// How a format's replay states compare with the reference's.
struct Comparison {
    long long replayPeriodScale;   // the replay's period times this is the reference's
    bool cutNotesListedAtVolume0;  // the reference mixes a cut note on at volume 0; the replay stops its voice
    ShownPeriod shownExpected, shownActual;
};

// Reports the first eight ticks where the replay's states part from the reference's.
inline void compareTicks(const Reference& reference, const std::vector<TickState>& expected,
                         const std::vector<TickState>& actual, const Comparison& comparison) {
    const std::string name = reference.name;
    const auto differs = [&reference](unsigned int track, const TickState& at) {
        for (const Difference& d : reference.differences)
            if (d.track == track && at.row >= d.firstRow && at.row <= d.lastRow &&
                (d.order < 0 || static_cast<unsigned int>(d.order) == at.order))
                return true;
        return false;
    };
    // The reference leaves out ticks on which no voice sounds: ticks are matched by time.
    unsigned int reported = 0;
    size_t e = 0;
    long long ticksSinceStart[zolModReplay::maxTracks] = {};
    unsigned int starts[zolModReplay::maxTracks] = {};
    for (size_t i = 0; i < actual.size() && reported < 8; ++i) {
        const TickState& a = actual[i];
        if (reference.laterPassesDiffer && a.time >= passSpan) break;
        const bool listed = e < expected.size() && expected[e].time < a.time + 1.5;
        const TickState silent{a.time, a.row, a.tick, a.order, {}};
        const TickState& ref = listed ? expected[e] : silent;
        if (listed) ++e;
        bool same = !listed || (ref.row == a.row && ref.tick == a.tick);
        for (long long& ticks : ticksSinceStart) ++ticks;
        for (const auto& av : a.voices) {
            if (av.second.starts != starts[av.first]) ticksSinceStart[av.first] = 0;
            starts[av.first] = av.second.starts;
        }
        for (const auto& rv : ref.voices) {
            if (differs(rv.first, a)) continue;
            const auto found = a.voices.find(rv.first);
            if (found == a.voices.end()) {
                if (!comparison.cutNotesListedAtVolume0 || rv.second.volume != 0) same = false;
                continue;
            }
            const VoiceState& av = found->second;
            // A frame of phase between the players is a step's worth of sample frames.
            const long long tolerance =
                (positionTolerance + ticksSinceStart[rv.first] / ticksPerFrameOfDrift) * av.framesPerFrame;
            const long long periodDistance = av.period * comparison.replayPeriodScale - rv.second.period;
            long long distance = av.position - rv.second.position;
            if (av.blockFrames > 0) {
                distance %= av.blockFrames;
                if (distance > av.blockFrames / 2) distance -= av.blockFrames;
                if (distance < -av.blockFrames / 2) distance += av.blockFrames;
            }
            if (periodDistance <= -4096 || periodDistance >= 4096 || av.volume != rv.second.volume ||
                distance < -tolerance || distance > tolerance)
                same = false;
        }
        // The reference no longer lists a voice on the tick in which it runs out.
        for (const auto& av : a.voices)
            if (!ref.voices.count(av.first) && !av.second.endsThisTick && !differs(av.first, a)) same = false;
        if (!same) {
            ++reported;
            ADD_FAILURE() << name << " tick " << i << "\n  expected " << describe(ref, comparison.shownExpected)
                          << "\n  actual   " << describe(a, comparison.shownActual);
        }
    }
    if (reference.laterPassesDiffer) {
        // The reference does have a later pass, or the excusal has no reason to stand.
        EXPECT_TRUE(!expected.empty() && expected.back().time >= passSpan) << name;
        EXPECT_TRUE(e == expected.size() || expected[e].time >= passSpan) << name << ": first pass ticks left";
    } else if (reference.referencePlaysOn) {
        EXPECT_LT(e, expected.size()) << name << ": the reference ends with the replay";
    } else {
        EXPECT_EQ(expected.size(), e) << name << ": reference ticks left after the song's end";
    }
}

inline void loadTrackerModule(const std::string& path, std::unique_ptr<zolTrackerModule>& module) {
    const std::vector<unsigned char> image = readFile(path);
    ASSERT_EQ(zolLoadTrackerModule(image.data(), image.size(), module), ZOL_OK);
}

// Loads a tracker module (path and extension) and its reference states (path and ".data").
inline void loadTrackerReference(const std::string& path, const char* extension,
                                 std::unique_ptr<zolTrackerModule>& module, std::vector<TickState>& expected) {
    ASSERT_NO_FATAL_FAILURE(loadTrackerModule(path + extension, module));
    expected = readReference(path + ".data");
    ASSERT_FALSE(expected.empty());
}

// At the extreme output rates a module's pass is its duration at `rate` to within a tick's frames,
// every voice steps inside its block as the mixer steps it, and nothing overflows (the sanitizers
// watch).
inline void checkPassLengthsAtExtremeRates(const std::string& path, unsigned int rate) {
    std::unique_ptr<zolTrackerModule> module;
    ASSERT_NO_FATAL_FAILURE(loadTrackerModule(path, module));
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

} // namespace zolTickReference

#endif

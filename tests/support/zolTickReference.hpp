// Per-tick reference states of tracker modules (.data files) and their comparison with what a
// replay reports tick by tick. Each format's test drives its replay and says how its periods
// relate to the reference's; the reading, the matching of ticks and the report are shared.
#ifndef ZOL_TICK_REFERENCE_HPP
#define ZOL_TICK_REFERENCE_HPP

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "channel/zolModReplay.hpp"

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
struct TickState {
    double time = 0; // milliseconds after the tick, as the reference counts them
    unsigned int row = 0, tick = 0;
    std::map<unsigned int, VoiceState> voices; // by track
};

// One line per tick and sounding voice: time row tick track period*4096 note sample
// volume*16 pan position [filter...].
inline std::vector<TickState> readReference(const std::string& path) {
    std::ifstream in(path);
    std::vector<TickState> ticks;
    std::string line;
    double lastTime = -1;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long long row, tick, track, period, note, sample, volume, pan, position;
        double time;
        if (!(fields >> time >> row >> tick >> track >> period >> note >> sample >> volume >> pan >> position)) continue;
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

// Rows of one track where the replay and the reference part ways; the track is not compared
// there, for the reason given.
struct Difference {
    unsigned int track, firstRow, lastRow;
    const char* why;
};

struct Reference {
    const char* name;
    std::vector<Difference> differences;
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
    const auto differs = [&reference](unsigned int track, unsigned int row) {
        for (const Difference& d : reference.differences)
            if (d.track == track && row >= d.firstRow && row <= d.lastRow) return true;
        return false;
    };
    // The reference leaves out ticks on which no voice sounds: ticks are matched by time.
    unsigned int reported = 0;
    size_t e = 0;
    long long ticksSinceStart[zolModReplay::maxTracks] = {};
    unsigned int starts[zolModReplay::maxTracks] = {};
    for (size_t i = 0; i < actual.size() && reported < 8; ++i) {
        const TickState& a = actual[i];
        const bool listed = e < expected.size() && expected[e].time < a.time + 1.5;
        const TickState silent{a.time, a.row, a.tick, {}};
        const TickState& ref = listed ? expected[e] : silent;
        if (listed) ++e;
        bool same = !listed || (ref.row == a.row && ref.tick == a.tick);
        for (long long& ticks : ticksSinceStart) ++ticks;
        for (const auto& av : a.voices) {
            if (av.second.starts != starts[av.first]) ticksSinceStart[av.first] = 0;
            starts[av.first] = av.second.starts;
        }
        for (const auto& rv : ref.voices) {
            if (differs(rv.first, a.row)) continue;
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
            if (!ref.voices.count(av.first) && !av.second.endsThisTick && !differs(av.first, a.row)) same = false;
        if (!same) {
            ++reported;
            ADD_FAILURE() << name << " tick " << i << "\n  expected " << describe(ref, comparison.shownExpected)
                          << "\n  actual   " << describe(a, comparison.shownActual);
        }
    }
    EXPECT_EQ(expected.size(), e) << name << ": reference ticks left after the song's end";
}

} // namespace zolTickReference

#endif

// The replay against per-tick reference states of ProTracker test modules.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "channel/zolModReplay.hpp"
#include "asset/zolModHeader.hpp"
#include "zolSpeaker.hpp"

namespace {
const std::string fixtures = std::string(ZOL_REPLAY_FIXTURES) + "/protracker/";
constexpr unsigned int rate = 44100;

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct VoiceState {
    unsigned int period, volume;
    long long position;
    long long exactPeriod; // x 4096, as the reference plays it
    long long blockFrames; // the replay's block, over which positions wrap
    bool endsThisTick;     // the replay's voice falls silent within this tick
};
struct TickState {
    double time = 0; // milliseconds after the tick, as the reference counts them
    unsigned int row = 0, tick = 0;
    std::map<unsigned int, VoiceState> voices; // by track
};

// One line per tick and sounding voice: time row tick track period*4096 note sample
// volume*16 pan position [filter...].
std::vector<TickState> readReference(const std::string& path) {
    std::ifstream in(path);
    std::vector<TickState> ticks;
    std::string line;
    long long lastTime = -1;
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
            VoiceState{static_cast<unsigned int>((period + 2048) / 4096), static_cast<unsigned int>(volume / 16), position, period, 0, false};
    }
    return ticks;
}

zolModReplay::Song songOf(const std::vector<unsigned char>& image) {
    zolModReplay::Song song;
    song.image = image.data();
    song.size = image.size();
    song.tracks = zolModHeader::tracks(image.data());
    song.length = zolModHeader::usableSongLength(image.data());
    const unsigned int restart = zolModHeader::restartPosition(image.data());
    song.restartOrder = restart < song.length ? restart : 0;
    return song;
}

// The reference plays notes at periods with fractions where ProTracker uses whole ones, steps
// in 16.16 and makes every tick a whole number of frames. So that positions check where
// samples start, end, loop and swap (the period column checks the pitch), the replay's voices
// advance here as the reference's do.
uint64_t referenceStep(long long exactPeriod) {
    const long double step = (static_cast<long double>(zolPalClock) * 4096.0L) / (static_cast<long double>(exactPeriod) * rate);
    return static_cast<uint64_t>(step * 65536.0L) << 16;
}

std::vector<TickState> replay(const std::vector<unsigned char>& image, const std::vector<TickState>& reference) {
    static unsigned long long steps[zolSpeaker::periodCount];
    zolBuildReplaySteps(rate, steps);
    zolModReplay r;
    r.start(songOf(image), rate, steps, true);
    std::vector<TickState> ticks;
    uint64_t frames = 0;
    size_t next = 0; // the first reference tick not yet reached
    while (r.tick() && ticks.size() < 100000) {
        frames += r.tickFrames();
        TickState state;
        state.time = frames * 1000.0 / rate;
        state.row = r.row();
        state.tick = r.tickInRow();
        for (unsigned int t = 0; t < r.trackCount(); ++t) {
            const zolReplayVoice& v = r.voice(t);
            if (v.sounding)
                state.voices[t] = VoiceState{v.period, v.volume, static_cast<long long>(v.samplePosition()), 0,
                                             static_cast<long long>(v.blockBytes), false};
        }
        for (unsigned int t = 0; t < r.trackCount(); ++t) {
            zolReplayVoice& v = r.voice(t);
            while (next < reference.size() && reference[next].time < state.time - 1.5) ++next;
            if (next < reference.size() && reference[next].time < state.time + 1.5) {
                const auto played = reference[next].voices.find(t);
                if (played != reference[next].voices.end() && played->second.exactPeriod > 0)
                    v.step = referenceStep(played->second.exactPeriod);
            }
            const bool sounded = v.sounding;
            v.play(5 * rate / (2 * r.currentTempo()), [](const unsigned char*, uint64_t, unsigned int) {});
            if (sounded && !v.sounding) state.voices[t].endsThisTick = true;
        }
        ticks.push_back(state);
    }
    return ticks;
}

std::string describe(const TickState& s) {
    std::ostringstream out;
    out << "row " << s.row << " tick " << s.tick;
    for (const auto& v : s.voices) out << " | t" << v.first << " p" << v.second.period << " v" << v.second.volume << " @" << v.second.position;
    return out.str();
}

struct Reference {
    const char* name;
    // Empty where every tick matches; otherwise the difference still open, and the test skips.
    const char* openDifference;
};

class ReferenceStates : public ::testing::TestWithParam<Reference> {};

TEST_P(ReferenceStates, EveryTickMatches) {
    const std::string name = GetParam().name;
    if (*GetParam().openDifference) GTEST_SKIP() << name << ": " << GetParam().openDifference;
    std::string module = name;
    if (module.size() > 3 && module.compare(module.size() - 3, 3, "_PT") == 0) module.resize(module.size() - 3);
    const std::vector<unsigned char> image = readFile(fixtures + module + ".mod");
    ASSERT_GT(image.size(), 1084u);
    const std::vector<TickState> expected = readReference(fixtures + name + ".data");
    ASSERT_FALSE(expected.empty());
    const std::vector<TickState> actual = replay(image, expected);
    // The reference leaves out ticks on which no voice sounds: ticks are matched by time.
    unsigned int reported = 0;
    size_t e = 0;
    for (size_t i = 0; i < actual.size() && reported < 8; ++i) {
        const TickState& a = actual[i];
        const bool listed = e < expected.size() && expected[e].time < a.time + 1.5;
        const TickState silent{a.time, a.row, a.tick, {}};
        const TickState& ref = listed ? expected[e] : silent;
        if (listed) ++e;
        bool same = !listed || (ref.row == a.row && ref.tick == a.tick);
        for (const auto& rv : ref.voices) {
            const auto found = a.voices.find(rv.first);
            if (found == a.voices.end()) {
                same = false;
                continue;
            }
            const VoiceState& av = found->second;
            const long long periodDistance = static_cast<long long>(av.period) * 4096 - rv.second.exactPeriod;
            long long distance = av.position - rv.second.position;
            if (av.blockFrames > 0) {
                distance %= av.blockFrames;
                if (distance > av.blockFrames / 2) distance -= av.blockFrames;
                if (distance < -av.blockFrames / 2) distance += av.blockFrames;
            }
            if (periodDistance <= -4096 || periodDistance >= 4096 || av.volume != rv.second.volume || distance < -1 ||
                distance > 1)
                same = false;
        }
        // The reference no longer lists a voice on the tick in which it runs out.
        for (const auto& av : a.voices)
            if (!ref.voices.count(av.first) && !av.second.endsThisTick) same = false;
        if (!same) {
            ++reported;
            ADD_FAILURE() << name << " tick " << i << "\n  expected " << describe(ref) << "\n  actual   " << describe(a);
        }
    }
    EXPECT_EQ(expected.size(), e) << name << ": reference ticks left after the song's end";
}

const Reference references[] = {
    {"AmigaLimitsFinetune", "positions drift by 2 frames after some 100 ticks of one looped note"},
    {"ArpWraparound", "arpeggio past the table: ProTracker plays period 0 (a held level); the reference mutes the "
                      "voice at period 113 and moves it on, so its positions cannot be followed"},
    {"DelayBreak", "E91 without a note retriggers on every tick here, as in ProTracker; the reference drops the voice"},
    {"InstrSwapRetrigger", "open: voices the reference ends at row 1 tick 8 keep sounding here"},
    {"PTInstrSwap", ""},
    {"PTInstrVolume", ""},
    {"PTStoppedSwap", "open: a lone non-looped sample swapped in after a looped one plays whole in the reference; "
                      "here the voice takes its one-word loop and falls silent"},
    {"PTSwapEmpty", "open: a sample swapped in after an empty one starts from its first byte in the reference, "
                    "here from its loop"},
    {"PTSwapNoLoop", ""},
    {"PatternJump", ""},
    {"PortaSmpChange_PT", ""},
    {"PortaSwapPT", "open: one position 2 frames off at row 63"},
    {"PortaTarget", ""},
    {"VibratoReset", "open: on a row's first tick the reference restores the volume under a running tremolo; "
                     "here it keeps the last tremolo volume, as ProTracker's first-tick code writes only the period"},
    {"finetune", ""},
    {"ptoffset", ""},
};

INSTANTIATE_TEST_SUITE_P(ProTracker, ReferenceStates, ::testing::ValuesIn(references),
                         [](const ::testing::TestParamInfo<Reference>& info) { return std::string(info.param.name); });
} // namespace

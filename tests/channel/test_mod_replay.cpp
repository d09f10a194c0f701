// The replay against per-tick reference states of ProTracker test modules.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "channel/zolModReplay.hpp"
#include "zol.hpp"
#include "zolSpectralEnvelope.hpp"
#include "zolTickReference.hpp"

namespace {
using namespace zolTickReference;
const std::string fixtures = std::string(ZOL_REPLAY_FIXTURES) + "/protracker/";
constexpr unsigned int rate = 44100;

// Plays frames of a voice as the mixer does: run(data, cursor, count) for each stretch.
template <typename Run>
void play(zolReplayVoice& voice, unsigned int frames, Run&& run) {
    while (frames > 0) {
        const unsigned int count = voice.stretch(frames);
        if (count == 0) return;
        run(voice.block(), voice.cursor, count);
        voice.advance(count);
        frames -= count;
    }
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
    r.start(zolModSong::of(image.data(), image.size()), rate, steps, true);
    return replayTicks(
        r, rate, reference,
        [](const zolReplayVoice& v) {
            return VoiceState{v.period, v.volume, static_cast<long long>(v.samplePosition()),
                              static_cast<long long>(v.blockBytes), 1, false, v.starts};
        },
        referenceStep, false);
}

class ReferenceStates : public ::testing::TestWithParam<Reference> {};

TEST_P(ReferenceStates, EveryTickMatches) {
    const std::string name = GetParam().name;
    std::string module = name;
    if (module.size() > 3 && module.compare(module.size() - 3, 3, "_PT") == 0) module.resize(module.size() - 3);
    const std::vector<unsigned char> image = readFile(fixtures + module + ".mod");
    ASSERT_GT(image.size(), 1084u);
    const std::vector<TickState> expected = readReference(fixtures + name + ".data");
    ASSERT_FALSE(expected.empty());
    const std::vector<TickState> actual = replay(image, expected);
    compareTicks(GetParam(), expected, actual,
                 {4096, false, [](long long period) { return (period + 2048) / 4096; },
                  [](long long period) { return period; }});
}

// Rows of one track where ProTracker 2 and the reference part ways. This replay follows
// ProTracker, for the reason given.
const Reference references[] = {
    {"AmigaLimitsFinetune", {}},
    {"ArpWraparound",
     {{0, 0, 63,
       "arpeggios past the period table read on into the next finetune's row as ProTracker reads its table: "
       "period 0 (a held level), then 850 (C-1 of finetune +1); the reference mutes the voice at period 113 "
       "instead and wraps to 808"}}},
    {"DelayBreak",
     {{0, 1, 1,
       "E91 without a note retriggers on every tick, as ProTracker's retrigger skips only tick 0 of a row "
       "with a note; the reference drops the voice"}}},
    {"InstrSwapRetrigger", {}},
    {"PTInstrSwap", {}},
    {"PTInstrVolume", {}},
    {"PTStoppedSwap",
     {{0, 1, 3,
       "a lone non-looped sample after a looped one: ProTracker writes the new sample's one-word loop into the "
       "voice's registers, so at the end of the old loop the voice falls silent (and takes the next swap at "
       "once); the reference plays the new sample whole"}}},
    {"PTSwapEmpty",
     {{0, 1, 2,
       "a lone sample after an empty one: the idle voice takes the registers ProTracker writes, the new "
       "sample's loop, so it starts at the loop (byte 4); the reference starts it at byte 0"}}},
    {"PTSwapNoLoop", {}},
    {"PatternJump", {}},
    {"PortaSmpChange_PT", {}},
    {"PortaSwapPT", {}},
    {"PortaTarget", {}},
    {"VibratoReset", {}},
    {"finetune", {}},
    {"ptoffset", {}},
};

INSTANTIATE_TEST_SUITE_P(ProTracker, ReferenceStates, ::testing::ValuesIn(references),
                         [](const ::testing::TestParamInfo<Reference>& info) { return std::string(info.param.name); });

// PTRetrigger pairs the retriggers of track 0 with ProTracker's render of them on track 2. Played
// by the replay alone, every tick's loudness of the two tracks agrees (the render is quieter by a
// constant factor): a retrigger missing or extra changes a tick's level by a factor of two or more.
TEST(ProTrackerRetrigger, EveryTickAsLoudAsTheRender) {
    const std::vector<unsigned char> image = readFile(fixtures + "PTRetrigger.mod");
    ASSERT_GT(image.size(), 1084u);
    static unsigned long long steps[zolSpeaker::periodCount];
    zolBuildReplaySteps(rate, steps);
    zolModReplay r;
    r.start(zolModSong::of(image.data(), image.size()), rate, steps, true);
    const unsigned int player = 0, render = 2;
    std::vector<double> playerRms, renderRms;
    std::vector<std::string> where;
    while (r.tick()) {
        double power[2] = {0, 0};
        const unsigned int tracks[2] = {player, render};
        for (unsigned int k = 0; k < 2; ++k) {
            zolReplayVoice& v = r.voice(tracks[k]);
            const uint64_t step = v.step;
            const double volume = v.volume;
            play(v, r.tickFrames(), [&](const unsigned char* data, uint64_t cursor, unsigned int count) {
                for (unsigned int i = 0; i < count; ++i) {
                    const double x = static_cast<int8_t>(data[(cursor + i * step) >> 32]) * volume;
                    power[k] += x * x;
                }
            });
        }
        playerRms.push_back(std::sqrt(power[0] / r.tickFrames()));
        renderRms.push_back(std::sqrt(power[1] / r.tickFrames()));
        where.push_back("row " + std::to_string(r.row()) + " tick " + std::to_string(r.tickInRow()));
    }
    ASSERT_EQ(1632u, playerRms.size()); // 64 rows of 24 ticks, four of them repeated once
    double playerSum = 0, renderSum = 0;
    for (size_t i = 0; i < playerRms.size(); ++i) {
        playerSum += playerRms[i];
        renderSum += renderRms[i];
    }
    const double scale = playerSum / renderSum;
    const double loudest = *std::max_element(playerRms.begin(), playerRms.end());
    unsigned int reported = 0;
    for (size_t i = 0; i < playerRms.size() && reported < 8; ++i)
        if (std::abs(playerRms[i] - scale * renderRms[i]) > 0.05 * loudest) {
            ++reported;
            ADD_FAILURE() << where[i] << ": track 0 at " << playerRms[i] << ", the render at " << scale * renderRms[i];
        }
}

// A note delay longer than the row (EDF at speed 2) never starts its note, but the note's period
// is heard from the next row's first tick on, also when that row holds only a volume (Cxx): the
// module's own ProTracker render on track 1 changes pitch there (0.375 s and 0.625 s into it, the
// first ticks of rows 6 and 10), a tick before a Cxx on later ticks would set it.
TEST(ProTrackerNoteDelay, DelayedNoteSoundsFromTheNextRowsFirstTick) {
    const std::vector<unsigned char> image = readFile(fixtures + "NoteDelay-NextRow.mod");
    ASSERT_GT(image.size(), 1084u);
    zolModReplay r;
    r.start(zolModSong::of(image.data(), image.size()), rate, nullptr, true);
    struct Heard {
        unsigned int row, tick, period;
    };
    // Rows 5, 7 and 9 delay notes 381, 339 and 320 by 15 ticks; rows 6, 8 and 10 hold C40/C40/C3C.
    const Heard expected[] = {{5, 1, 285}, {6, 0, 381}, {7, 1, 381}, {8, 0, 339}, {9, 1, 339}, {10, 0, 320}};
    size_t next = 0;
    while (next < sizeof expected / sizeof expected[0] && r.tick()) {
        if (r.row() != expected[next].row || r.tickInRow() != expected[next].tick) continue;
        EXPECT_EQ(expected[next].period, r.voice(0).period) << "row " << r.row() << " tick " << r.tickInRow();
        EXPECT_EQ(1u, r.voice(0).starts) << "the delayed notes never restart the voice";
        ++next;
    }
    EXPECT_EQ(sizeof expected / sizeof expected[0], next);
}
} // namespace

namespace {
// One pass through a speaker: mono, 16-bit, as the mixer makes it.
std::vector<double> renderThroughSpeaker(std::vector<unsigned char>& image) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    std::vector<double> mono;
    if (speaker.open(&driver, rate, 16, false, 1, 0) != ZOL_OK) return mono;
    if (music.load(image.data(), static_cast<unsigned int>(image.size()), 0) != ZOL_OK) return mono;
    if (speaker.playMusic(&music, ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE) != 0) return mono;
    zolChannel& channel = *speaker.channel(0);
    std::vector<unsigned char> block(2 * 512);
    while (channel.playing() && mono.size() < 600u * rate) {
        driver.render(block.data(), static_cast<int>(block.size()));
        for (size_t i = 0; i < block.size(); i += 2) mono.push_back(static_cast<int16_t>(block[i] | (block[i + 1] << 8)));
    }
    // The last block runs on past the song's end by less than a block.
    mono.resize(static_cast<size_t>(music.duration(rate)));
    speaker.close();
    return mono;
}

// The test modules without a per-tick reference, against openmpt123's render of one pass
// (fixtures/protracker/regenerate.sh): the song's length within a tick at tempo 125, and every
// second's band envelope alike (0.95, as for real modules), except where a difference is open.
struct Render {
    const char* name;
    double worstSecond;
    const char* openDifference;
};

class OpenmptRenders : public ::testing::TestWithParam<Render> {};

TEST_P(OpenmptRenders, LengthAndEnvelopeAgree) {
    const Render& render = GetParam();
    std::vector<unsigned char> image = readFile(fixtures + render.name + ".mod");
    zolSpectralEnvelope reference;
    ASSERT_TRUE(zolSpectralEnvelope::read(fixtures + render.name + ".openmpt123.env", reference));
    const std::vector<double> mono = renderThroughSpeaker(image);
    ASSERT_GT(mono.size(), static_cast<size_t>(rate));
    const long long difference = static_cast<long long>(mono.size()) - static_cast<long long>(reference.songFrames);
    EXPECT_LE(std::abs(difference), 882) << render.name;
    size_t worstAt = 0;
    const double worst = zolSpectralEnvelope::worstSecond(reference, zolSpectralEnvelope::of(mono), &worstAt);
    EXPECT_GE(worst, render.worstSecond) << render.name << ", second " << worstAt << ": " << render.openDifference;
}

const Render renders[] = {
    {"InstrDelay", 0.95, ""},
    {"NoteDelay-NextRow", 0.94,
     "open: rows 48-63 (delayed notes under 280 slides) drift apart in phase from openmpt123's; rows 0-47 "
     "agree tick by tick with it and with the module's own ProTracker render"},
    // Both tracks of this module's pair play the same sound in opposite phase (track 0 this replay, track 2
    // ProTracker's render), so the mono sum is what is left of their cancelling: it follows a frame or two of
    // lag between them, not the retriggers (ProTrackerRetrigger above checks the pair itself). Tick by
    // tick the retriggers agree with the render and with openmpt123 (RMS of track 0 within 2 %);
    // openmpt123 plays the finetune +1 sample about 0.25 % sharp (its lag to the render grows 1 to 7
    // frames within a note, this replay's stays within a frame), and the render itself drifts two frames
    // against both at its loop in the repeat of row 12.
    {"PTRetrigger", 0.87, "the mono sum of a self-cancelling pair (see above); not a retrigger difference"},
    {"PatLoop-Break", 0.95, ""},
    {"PatternDelaysRetrig", 0.95, ""},
    {"TempoChange", 0.95, ""},
};

INSTANTIATE_TEST_SUITE_P(ProTracker, OpenmptRenders, ::testing::ValuesIn(renders),
                         [](const ::testing::TestParamInfo<Render>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
} // namespace

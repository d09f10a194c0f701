// The Scream Tracker 3 replay against per-tick reference states of S3M test modules.
#include <gtest/gtest.h>

#include <string.h>

#include <cmath>
#include <string>
#include <vector>

#include "asset/zolTrackerModule.hpp"
#include "channel/zolModReplay.hpp"
#include "channel/zolModSong.hpp"
#include "zol.hpp"
#include "zolTickReference.hpp"
#include "zolToneSpectrum.hpp"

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
// An S3M of one track playing a looped 16-bit sample of signed frames (ffi 1) from row 0 at C-4.
std::vector<unsigned char> sixteenBitS3m(const std::vector<int16_t>& frames) {
    std::vector<unsigned char> image(192, 0);
    const auto put16 = [&image](size_t at, unsigned int v) {
        image[at] = static_cast<unsigned char>(v);
        image[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    image[28] = 0x1A;
    image[29] = 16;
    put16(32, 2); // orders
    put16(34, 1); // instruments
    put16(36, 1); // patterns
    put16(40, 0x1320);
    put16(42, 1); // signed samples
    memcpy(&image[44], "SCRM", 4);
    image[48] = 64;
    image[49] = 6;
    image[50] = 125;
    image[51] = 0x80 | 64;
    for (unsigned int c = 0; c < 32; ++c) image[64 + c] = c == 0 ? 0 : 255;
    image[96] = 0;
    image[97] = 255;
    put16(98, 112 / 16); // the instrument
    put16(100, 192 / 16); // the pattern
    image[112] = 1;
    const size_t data = 256 + 2 * 64;
    put16(112 + 14, static_cast<unsigned int>(data / 16));
    put16(112 + 16, static_cast<unsigned int>(frames.size()));
    put16(112 + 24, static_cast<unsigned int>(frames.size())); // loop end
    image[112 + 28] = 64;
    image[112 + 31] = 1 | 4; // looped, 16-bit
    put16(112 + 32, 8363);
    memcpy(&image[112 + 76], "SCRS", 4);
    // The packed pattern, its length word included: row 0 holds C-4 of instrument 1 on track 0,
    // the 63 rows after it nothing.
    image.resize(192);
    const unsigned char row0[] = {0x20, 0x40, 1, 0};
    image.resize(194);
    image.insert(image.end(), row0, row0 + sizeof row0);
    image.resize(image.size() + 63, 0);
    put16(192, static_cast<unsigned int>(image.size() - 192));
    image.resize(data, 0);
    for (int16_t f : frames) {
        image.push_back(static_cast<unsigned char>(f & 0xFF));
        image.push_back(static_cast<unsigned char>((f >> 8) & 0xFF));
    }
    return image;
}

// A 16-bit sample as quiet as 100 of 32767 is heard whole in the default mode too, not through
// its top 8 bits (which hold only 0 and -1 here: a square wave, 1.4 dB of tone against the rest;
// whole, 29.2 dB nearest and 31.0 dB linear).
TEST(ScreamTrackerSamples, SixteenBitSamplesKeepTheirLowBits) {
    std::vector<int16_t> frames(64);
    for (unsigned int i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(std::lround(100 * std::sin(2 * zolToneSpectrum::pi * i / 64)));
    std::vector<unsigned char> image = sixteenBitS3m(frames);
    for (const unsigned int quality : {0u, unsigned(ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_INTERPOLATE)}) {
        zolRenderDriver driver;
        zolSpeaker speaker;
        zolMusic music;
        speaker.quality(quality);
        ASSERT_EQ(ZOL_OK, speaker.open(&driver, rate, 16, false, 1, 0));
        ASSERT_EQ(ZOL_OK, music.load(image.data(), static_cast<unsigned int>(image.size()), 0));
        ASSERT_EQ(0, speaker.playMusic(&music, ZOL_PLAY_REPLAY));
        std::vector<unsigned char> bytes(2 * rate);
        driver.render(bytes.data(), static_cast<int>(bytes.size()));
        speaker.close();
        speaker.quality(0);
        std::vector<double> mono(rate);
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        const double hz = 8363.0 / 64;
        EXPECT_GT(zolToneSpectrum(mono, 8192, 32768, rate).sinad(hz), 20) << "quality " << quality;
    }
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

// A looped sample of two frames sounds (the Amiga's one-word silence is a MOD rule).
TEST(ScreamTrackerSamples, ATwoFrameLoopSounds) {
    std::vector<unsigned char> image = sixteenBitS3m({8000, -8000});
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    ASSERT_EQ(ZOL_OK, speaker.open(&driver, rate, 16, false, 1, 0));
    ASSERT_EQ(ZOL_OK, music.load(image.data(), static_cast<unsigned int>(image.size()), 0));
    ASSERT_EQ(0, speaker.playMusic(&music, ZOL_PLAY_REPLAY));
    std::vector<unsigned char> bytes(2 * 4096);
    driver.render(bytes.data(), static_cast<int>(bytes.size()));
    double sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const double v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
        sum += v * v;
    }
    EXPECT_GT(std::sqrt(sum / 4096), 1000);
}
} // namespace

// The quality modes on module replays: every kernel set renders a song's bytes as the plain
// loops do in every mode, and interpolation and the band-limited mode clean a track's tone
// as they clean a sound's.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "speaker/zolMixKernels.hpp"
#include "zol.hpp"
#include "zolModBuilder.hpp"
#include "zolToneSpectrum.hpp"

namespace {
constexpr unsigned int rate = 44100;

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// frames of the song from its start, 16-bit, as the speaker mixes them in the quality mode.
std::vector<unsigned char> render(std::vector<unsigned char>& image, unsigned int quality, bool stereo,
                                  unsigned int frames) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    std::vector<unsigned char> out;
    speaker.quality(quality);
    if (speaker.open(&driver, rate, 16, stereo, 1, 0) != ZOL_OK) return out;
    if (music.load(image.data(), static_cast<unsigned int>(image.size()), 0) != ZOL_OK) return out;
    if (speaker.playMusic(&music, ZOL_PLAY_REPLAY) != 0) return out;
    out.resize(static_cast<size_t>(frames) * (stereo ? 4 : 2));
    for (size_t done = 0; done < out.size(); done += 2048) {
        const size_t bytes = out.size() - done < 2048 ? out.size() - done : 2048;
        driver.render(out.data() + done, static_cast<int>(bytes));
    }
    speaker.close();
    speaker.quality(0);
    return out;
}

const unsigned int modes[] = {ZOL_QUALITY_EXACT_PITCH, ZOL_QUALITY_INTERPOLATE,
                              ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_INTERPOLATE, ZOL_QUALITY_SINC};

class ReplayQualityKernels : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { zolSelectMixKernels(zolMixLevels - 1); }
};

// Songs with loops, sample swaps, slides and vibrato (a real module, an S3M test module and a
// MOD of six tracks), in every mode, stereo and mono.
TEST_P(ReplayQualityKernels, RenderThePlainLoopsBytes) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    const std::string songs[] = {std::string(ZOL_PEER_FIXTURES) + "/area5-game.mod",
                                 std::string(ZOL_REPLAY_FIXTURES) + "/screamtracker/PortaSmpChange.s3m",
                                 std::string(ZOL_REPLAY_FIXTURES) + "/protracker/PTInstrSwap.mod"};
    for (const std::string& song : songs) {
        std::vector<unsigned char> image = readFile(song);
        ASSERT_FALSE(image.empty()) << song;
        for (const unsigned int quality : modes) {
            for (const bool stereo : {true, false}) {
                zolSelectMixKernels(0);
                const std::vector<unsigned char> plain = render(image, quality, stereo, 3 * rate);
                zolSelectMixKernels(GetParam());
                const std::vector<unsigned char> rendered = render(image, quality, stereo, 3 * rate);
                ASSERT_FALSE(plain.empty()) << song;
                EXPECT_TRUE(plain == rendered) << song << ", quality " << quality << (stereo ? ", stereo" : ", mono");
            }
        }
    }
}

std::string levelName(const ::testing::TestParamInfo<int>& info) { return zolMixLevelNames[info.param]; }

INSTANTIATE_TEST_SUITE_P(Mixer, ReplayQualityKernels, ::testing::Range(0, static_cast<int>(zolMixLevels)), levelName);

// One track plays a looped 8-bit sine of 8 bytes at period 214 (C-3: its bytes at 16574 Hz, the
// tone at 2072 Hz) for a pattern; the spectrum of the render's middle.
zolToneSpectrum toneSpectrum(unsigned int quality) {
    constexpr unsigned int cycle = 8;
    ModSpec spec;
    spec.samples = {{cycle / 2, 0, 64, 0, cycle / 2}};
    std::vector<unsigned char> image = buildMod(spec);
    const size_t sampleAt = image.size() - cycle;
    for (unsigned int i = 0; i < cycle; ++i)
        image[sampleAt + i] = static_cast<unsigned char>(
            static_cast<signed char>(std::lround(120 * std::sin(2 * zolToneSpectrum::pi * i / cycle))));
    setCell(image, spec.tracks, 0, 0, 0, 214, 1, 0, 0);
    const std::vector<unsigned char> bytes = render(image, quality, false, rate);
    std::vector<double> mono(bytes.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return zolToneSpectrum(mono, 8192, 16384, rate);
}

// The tone's share of the spectrum (here: nearest 12.8 dB, linear 32.1, sinc 61.2) and the
// loudest image above the sample's Nyquist (-27.3, -44.5, -106.4 dBFS). The band-limited mode's
// taps behind a repeating loop read its end: read as silence (the loop's start is the sample's)
// its images stood at -52 dBFS.
TEST(ReplayQuality, InterpolationAndTheBandLimitedModeCleanATracksTone) {
    const double hz = 3546895.0 / (214 * 8);
    const zolToneSpectrum nearest = toneSpectrum(0);
    const zolToneSpectrum linear = toneSpectrum(ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_INTERPOLATE);
    const zolToneSpectrum sinc = toneSpectrum(ZOL_QUALITY_SINC);
    EXPECT_GT(linear.sinad(hz), nearest.sinad(hz) + 15);
    EXPECT_GT(sinc.sinad(hz), linear.sinad(hz) + 20);
    EXPECT_LT(linear.loudestDb(9000, 22000), nearest.loudestDb(9000, 22000) - 12);
    EXPECT_LT(sinc.loudestDb(9000, 22000), -90);
}
} // namespace

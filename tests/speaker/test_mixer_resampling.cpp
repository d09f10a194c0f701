// The quality mode against sox's very-high-quality resampler: sounds at 22050 Hz mixed to
// 44100 Hz, compared with sox's own 44100 Hz renders (fixtures/resampling/regenerate.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zolTestAccess.hpp"

namespace {
std::vector<int> samplesOf(const zolSound& sound) {
    const unsigned char* data = zolTestAccess::sampleData(sound);
    std::vector<int> samples;
    for (unsigned int i = 0; i < sound.frames(); ++i)
        samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8))));
    return samples;
}

// Signal to noise ratio in dB of the sound mixed at 44100 Hz against the reference, leaving
// out the first and last 256 frames, where sox's filter rings.
double mixedSnr(const std::string& name, unsigned int quality) {
    const std::string folder = ZOL_RESAMPLING_FIXTURES;
    zolSound source;
    zolSound reference;
    EXPECT_EQ(0, source.load((folder + "/" + name + ".22050.wav").c_str(), 0));
    EXPECT_EQ(0, reference.load((folder + "/" + name + ".44100.wav").c_str(), 0));
    const std::vector<int> expected = samplesOf(reference);

    zolRenderDriver driver;
    zolSpeaker speaker;
    speaker.quality(quality);
    EXPECT_EQ(0, speaker.open(&driver, 44100, 16, false, 0, 1));
    EXPECT_GE(speaker.playSound(&source, ZOL_PLAY_ANY_CHANNEL), 0);
    std::vector<unsigned char> out(expected.size() * 2 / 8 * 8);
    EXPECT_EQ(0, driver.render(out.data(), static_cast<int>(out.size())));

    double signal = 0;
    double noise = 0;
    for (size_t i = 256; i + 256 < out.size() / 2; ++i) {
        // Gain 64 at centre gives half the sample; twice the output is the resampled sound.
        const double mixed = 2.0 * static_cast<int16_t>(static_cast<uint16_t>(out[2 * i] | (out[2 * i + 1] << 8)));
        signal += static_cast<double>(expected[i]) * expected[i];
        noise += (mixed - expected[i]) * (mixed - expected[i]);
    }
    return 10 * std::log10(signal / noise);
}
} // namespace

TEST(MixerResampling, QualityModeComesCloserToSoxThanTheNearestFrame) {
    // Linear interpolation passes part of every tone's image above 11025 Hz, so a bright
    // plucked string, with strong harmonics up there, gains less than a chord of three tones.
    struct Case {
        const char* name;
        double gain; // dB at least
    };
    for (const Case& c : {Case{"chord", 10}, Case{"pluck", 8}}) {
        const double nearest = mixedSnr(c.name, 0);
        const double best = mixedSnr(c.name, ZOL_QUALITY_BEST);
        EXPECT_GE(best, nearest + c.gain) << c.name << ": nearest " << nearest << " dB, quality mode " << best << " dB";
        std::printf("%s: nearest frame %.1f dB, quality mode %.1f dB against sox rate -v\n", c.name, nearest, best);
    }
}

TEST(MixerResampling, SincModeComesCloserToSoxThanLinearInterpolation) {
    // The band-limited kernel drops the images that linear interpolation keeps; on the bright
    // string the rest is its own and sox's different roll-off just below 11025 Hz.
    struct Case {
        const char* name;
        double gain; // dB at least
    };
    for (const Case& c : {Case{"chord", 30}, Case{"pluck", 10}}) {
        const double linear = mixedSnr(c.name, ZOL_QUALITY_BEST);
        const double sinc = mixedSnr(c.name, ZOL_QUALITY_SINC);
        EXPECT_GE(sinc, linear + c.gain) << c.name << ": linear " << linear << " dB, sinc " << sinc << " dB";
        std::printf("%s: linear %.1f dB, sinc %.1f dB against sox rate -v\n", c.name, linear, sinc);
    }
}

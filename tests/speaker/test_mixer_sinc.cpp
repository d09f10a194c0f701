// The band-limited mode's purity: tones keep everything else in the spectrum far below them,
// pitching a sound up and mixing a fast source down alias nothing into the output's band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "speaker/zolSincTables.hpp"
#include "zolTestAccess.hpp"
#include "zolToneSpectrum.hpp"

namespace {
constexpr double pi = 3.14159265358979323846;

// A 16-bit mono sound of a tone, or of a sweep from one frequency to another, at half scale.
struct HalfScaleSound {
    std::vector<unsigned char> bytes;
    zolSound sound;

    HalfScaleSound(unsigned int rate, unsigned int frames, double fromHz, double toHz) {
        double phase = 0;
        for (unsigned int i = 0; i < frames; ++i) {
            const int s = static_cast<int>(std::lround(16384 * std::sin(phase)));
            bytes.push_back(static_cast<unsigned char>(s & 0xFF));
            bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
            phase += 2 * pi * (fromHz + (toHz - fromHz) * i / frames) / rate;
        }
        zolTestAccess::setPcm(sound, bytes.data(), frames, false, false, rate);
    }
};

// The sound played at frequency Hz in the given quality mode, hard left so that the left side
// carries it at full weight; the left samples of frames output frames.
std::vector<double> render(HalfScaleSound& source, unsigned int frequency, unsigned int outputRate,
                           unsigned int quality, unsigned int frames) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    speaker.quality(quality);
    EXPECT_EQ(0, speaker.open(&driver, outputRate, 16, true, 0, 1));
    source.sound.pan(0);
    const int channel = speaker.playSound(&source.sound, ZOL_PLAY_ANY_CHANNEL);
    EXPECT_GE(channel, 0);
    zolTestAccess::soundChannel(speaker, static_cast<unsigned int>(channel) - speaker.maxChannelMusics())
        ->frequency(frequency);
    std::vector<unsigned char> out(frames * 4);
    EXPECT_EQ(0, driver.render(out.data(), static_cast<int>(out.size())));
    std::vector<double> left(frames);
    for (unsigned int i = 0; i < frames; ++i)
        left[i] = static_cast<int16_t>(static_cast<uint16_t>(out[4 * i] | (out[4 * i + 1] << 8)));
    return left;
}
} // namespace

TEST(MixerSinc, TonesStandAboveTheirImagesAsFarAsOpenAlSoftsBsinc24) {
    // The bounds are OpenAL Soft 1.19's bsinc24 on the same tones (bench/mixer/zol_bench_resampling
    // measures both); linear interpolation keeps 33.7 / 13.7 / 2.5 dB at 44100 Hz.
    struct Case {
        double hz;
        unsigned int outputRate;
        double pitch;
        double atLeastDb;
    };
    const Case cases[] = {{2000, 44100, 1, 78.6}, {6000, 44100, 1, 71.8}, {10000, 44100, 1, 54.1},
                          {2000, 48000, 1, 73.8}, {6000, 48000, 1, 64.6}, {10000, 48000, 1, 52.1},
                          {2000, 44100, 1.5, 69.9}, {6000, 44100, 1.5, 68.5}};
    for (const Case& c : cases) {
        HalfScaleSound tone(22050, 22050, c.hz, c.hz);
        const std::vector<double> left =
            render(tone, static_cast<unsigned int>(22050 * c.pitch), c.outputRate, ZOL_QUALITY_SINC, 20000);
        const double sinad = zolToneSpectrum(left, 2048, 16384, c.outputRate).sinad(c.hz * c.pitch);
        EXPECT_GE(sinad, c.atLeastDb) << c.hz << " Hz at " << c.outputRate << " Hz, pitch " << c.pitch;
        std::printf("%5.0f Hz at %u Hz, pitch %.1f: SINAD %.1f dB\n", c.hz, c.outputRate, c.pitch, sinad);
    }
}

TEST(MixerSinc, NothingAliasesBelowTheOutputsNyquist) {
    // Sweeps over the whole of a source's band at steps above one frame: each slice of the render
    // must hold nothing above -60 dBFS away from the sweep's own frequencies in it, which lie
    // below the output's Nyquist only for the lower part of the sweep.
    struct Case {
        unsigned int sourceRate, frequency, outputRate;
    };
    const Case cases[] = {{22050, 33075, 22050}, {48000, 48000, 22050}, {44100, 44100 * 3, 44100}};
    for (const Case& c : cases) {
        const unsigned int sourceFrames = 4 * c.sourceRate;
        const double topHz = c.sourceRate / 2.0;
        HalfScaleSound sweep(c.sourceRate, sourceFrames, 20, topHz);
        const double step = static_cast<double>(c.frequency) / c.outputRate;
        const double pitch = static_cast<double>(c.frequency) / c.sourceRate;
        const unsigned int frames = static_cast<unsigned int>(sourceFrames / step) / 8 * 8;
        const std::vector<double> left = render(sweep, c.frequency, c.outputRate, ZOL_QUALITY_SINC, frames);
        constexpr size_t slice = 4096;
        double loudest = -200;
        for (size_t first = slice; first + 2 * slice < frames; first += slice / 2) {
            const zolToneSpectrum spectrum(left, first, slice, c.outputRate);
            // The sweep's frequencies in the output over the slice, with the kernel's delay.
            const auto sweptHz = [&](size_t frame) {
                return (20 + (topHz - 20) * frame * step / sourceFrames) * pitch;
            };
            const double low = sweptHz(first - 64) - 200, high = sweptHz(first + slice + 64) + 200;
            const double nyquist = c.outputRate / 2.0;
            const double below = spectrum.loudestDb(0, low < nyquist ? low : nyquist);
            const double above = high < nyquist ? spectrum.loudestDb(high, nyquist) : -200;
            loudest = std::max(loudest, std::max(below, above));
        }
        EXPECT_LT(loudest, -60) << c.sourceRate << " Hz source at " << c.frequency << " Hz into " << c.outputRate;
        std::printf("sweep of a %u Hz source at %u Hz into %u Hz: loudest alias or image %.1f dBFS\n", c.sourceRate,
                    c.frequency, c.outputRate, loudest);
    }
}

TEST(MixerSinc, NeitherHalfOfAnyRowCanOutgrow32Bits) {
    // Full-scale samples against a half's coefficients: the half's sum stays below 2^31 when its
    // magnitudes add up to less than 2 (65536 in Q15). Between a row and the next, a coefficient
    // lies between the two, so the larger of each pair bounds every weight.
    for (double step = 0.25; step <= 8; step *= 1.05) {
        const zolSincTable& table = zolSincTableFor(static_cast<uint64_t>(step * 4294967296.0));
        const unsigned int taps = table.taps;
        const unsigned int rows = 1u << table.phaseBits;
        for (unsigned int p = 0; p < rows; ++p) {
            const int16_t* row = table.rows + static_cast<size_t>(p) * (table.interpolated ? 2 : 1) * taps;
            long halves[2] = {0, 0};
            for (unsigned int j = 0; j < taps; ++j) {
                const long here = std::labs(row[j]);
                const long next = table.interpolated ? std::labs(row[j] + row[taps + j]) : here;
                halves[zolSincInFirstHalf(j) ? 0 : 1] += here > next ? here : next;
            }
            ASSERT_LT(halves[0], 65536) << "step " << step << ", row " << p;
            ASSERT_LT(halves[1], 65536) << "step " << step << ", row " << p;
        }
    }
}

// 16-bit samples of S3M and XM modules, as the speaker mixes their replays: heard whole in every
// mode, not through their top 8 bits.
#include <gtest/gtest.h>

#include <string.h>

#include <cmath>
#include <vector>

#include "zol.hpp"
#include "zolToneSpectrum.hpp"

namespace {
constexpr unsigned int rate = 44100;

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

// An XM of one track playing a looped 16-bit sample (delta-coded) from row 0 at C-4, linear
// frequencies: C-4 of an untuned sample plays at 8363 Hz, as the S3M's.
std::vector<unsigned char> sixteenBitXm(const std::vector<int16_t>& frames) {
    std::vector<unsigned char> image;
    const auto put = [&image](size_t at, unsigned int v, unsigned int bytes) {
        if (image.size() < at + bytes) image.resize(at + bytes, 0);
        for (unsigned int b = 0; b < bytes; ++b) image[at + b] = static_cast<unsigned char>(v >> (8 * b));
    };
    image.resize(60 + 276, 0);
    memcpy(&image[0], "Extended Module: ", 17);
    image[37] = 0x1A;
    put(58, 0x0104, 2);
    put(60, 276, 4); // header size
    put(64, 1, 2);   // orders
    put(68, 1, 2);   // tracks
    put(70, 1, 2);   // patterns
    put(72, 1, 2);   // instruments
    put(74, 1, 2);   // linear frequencies
    put(76, 6, 2);
    put(78, 125, 2);
    // The pattern: row 0 holds C-4 (49) of instrument 1, the 63 rows after it nothing.
    const size_t pattern = image.size();
    put(pattern, 9, 4);
    put(pattern + 5, 64, 2);
    image.resize(pattern + 9, 0);
    const unsigned char row0[] = {0x80 | 0x03, 49, 1};
    image.insert(image.end(), row0, row0 + sizeof row0);
    image.resize(image.size() + 63, 0x80);
    put(pattern + 7, static_cast<unsigned int>(image.size() - pattern - 9), 2);
    // The instrument, no envelope, every note on its one sample, then the sample's header.
    const size_t instrument = image.size();
    put(instrument, 263, 4);
    put(instrument + 27, 1, 2);
    put(instrument + 29, 40, 4);
    const size_t sample = instrument + 263;
    put(sample, static_cast<unsigned int>(2 * frames.size()), 4);
    put(sample + 8, static_cast<unsigned int>(2 * frames.size()), 4); // the loop: all of it
    put(sample + 12, 64, 1);
    put(sample + 14, 1 | 16, 1); // forward loop, 16-bit
    put(sample + 15, 128, 1);
    image.resize(sample + 40, 0); // the data follows the 40-byte header
    int16_t old = 0;
    for (int16_t f : frames) {
        put(image.size(), static_cast<uint16_t>(f - old), 2);
        old = f;
    }
    return image;
}

// A 16-bit sample as quiet as 100 of 32767 is heard whole in the default mode too, not through
// its top 8 bits (which hold only 0 and -1 here: a square wave, 1.4 dB of tone against the rest;
// whole, 29.2 dB nearest and 31.0 dB linear).
TEST(TrackerSamples, SixteenBitSamplesKeepTheirLowBits) {
    std::vector<int16_t> frames(64);
    for (unsigned int i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(std::lround(100 * std::sin(2 * zolToneSpectrum::pi * i / 64)));
    struct {
        const char* format;
        std::vector<unsigned char> image;
    } songs[] = {{"S3M", sixteenBitS3m(frames)}, {"XM", sixteenBitXm(frames)}};
    for (auto& song : songs)
        for (const unsigned int quality : {0u, unsigned(ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_INTERPOLATE)}) {
            zolRenderDriver driver;
            zolSpeaker speaker;
            zolMusic music;
            speaker.quality(quality);
            ASSERT_EQ(ZOL_OK, speaker.open(&driver, rate, 16, false, 1, 0));
            ASSERT_EQ(ZOL_OK, music.load(song.image.data(), static_cast<unsigned int>(song.image.size()), 0));
            ASSERT_EQ(0, speaker.playMusic(&music, ZOL_PLAY_REPLAY));
            std::vector<unsigned char> bytes(2 * rate);
            driver.render(bytes.data(), static_cast<int>(bytes.size()));
            speaker.close();
            speaker.quality(0);
            std::vector<double> mono(rate);
            for (size_t i = 0; i < mono.size(); ++i)
                mono[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            const double hz = 8363.0 / 64;
            EXPECT_GT(zolToneSpectrum(mono, 8192, 32768, rate).sinad(hz), 20)
                << song.format << ", quality " << quality;
        }
}

// A looped sample of two frames sounds (the Amiga's one-word silence is a MOD rule).
TEST(TrackerSamples, ATwoFrameLoopSounds) {
    for (std::vector<unsigned char> image : {sixteenBitS3m({8000, -8000}), sixteenBitXm({8000, -8000})}) {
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
        EXPECT_GT(std::sqrt(sum / 4096), 1000) << (image[0] == 'E' ? "XM" : "S3M");
    }
}
} // namespace

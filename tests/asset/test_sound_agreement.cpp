// Files written by sox and ffmpeg load to the samples that ffmpeg decodes from them (the
// .ffmpeg.* files next to each fixture; see fixtures/sound/README.md): exactly, except where
// samples wider than 16 bits are narrowed. There ffmpeg truncates 24- and 32-bit integers where
// zol rounds to nearest, so the two may differ by 1.
#include <gtest/gtest.h>

#include <string>

#include "soundTestSupport.hpp"

using soundTest::ExactImage;
using soundTest::fixture;
using soundTest::readBytes;
using soundTest::samplesOf;

namespace {

struct AgreementCase {
    const char* wave;
    const char* decoded;
    unsigned int bits;
    unsigned int channels;
    unsigned int rate;
    int tolerance = 0; // the largest difference of one sample
};

void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.wave; }

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

void expectSameAsFfmpeg(const zolSound& sound, const AgreementCase& c) {
    ASSERT_TRUE(sound.loaded());
    EXPECT_EQ(sound.bits(), c.bits);
    EXPECT_EQ(sound.channels(), c.channels);
    EXPECT_EQ(sound.rate(), c.rate);
    EXPECT_EQ(sound.frequency(), c.rate);
    const zolWave::Bytes expected = readBytes(fixture(c.decoded));
    const zolWave::Bytes ours = samplesOf(sound);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ours.size(), expected.size());
    // Sample for sample on every frame that both produce.
    const size_t common = std::min(ours.size(), expected.size());
    size_t firstDifference = common;
    const size_t width = c.bits / 8;
    for (size_t i = 0; i + width <= common && firstDifference == common; i += width) {
        const int a = width == 1 ? ours[i] : static_cast<int16_t>(ours[i] | ours[i + 1] << 8);
        const int b = width == 1 ? expected[i] : static_cast<int16_t>(expected[i] | expected[i + 1] << 8);
        if (a - b > c.tolerance || b - a > c.tolerance) firstDifference = i;
    }
    EXPECT_EQ(firstDifference, common) << "first differing byte of " << c.wave;
}

TEST_P(Agreement, FileLoader) {
    zolSound sound;
    ASSERT_EQ(sound.load(fixture(GetParam().wave).c_str(), 0), 0);
    expectSameAsFfmpeg(sound, GetParam());
}

TEST_P(Agreement, MemoryLoader) {
    ExactImage image(readBytes(fixture(GetParam().wave)));
    zolSound sound;
    ASSERT_EQ(sound.load(image.bytes.get(), image.size, 0), 0);
    expectSameAsFfmpeg(sound, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Agreement,
    ::testing::Values(AgreementCase{"pcm8_mono.wav", "pcm8_mono.ffmpeg.u8", 8, 1, 11025},
                      AgreementCase{"pcm8_stereo.wav", "pcm8_stereo.ffmpeg.u8", 8, 2, 11025},
                      AgreementCase{"pcm16_mono.wav", "pcm16_mono.ffmpeg.s16", 16, 1, 22050},
                      AgreementCase{"pcm16_stereo.wav", "pcm16_stereo.ffmpeg.s16", 16, 2, 22050},
                      AgreementCase{"adpcm_ffmpeg_mono.wav", "adpcm_ffmpeg_mono.ffmpeg.s16", 16, 1, 22050},
                      AgreementCase{"adpcm_ffmpeg_stereo.wav", "adpcm_ffmpeg_stereo.ffmpeg.s16", 16, 2, 22050},
                      AgreementCase{"adpcm_sox_mono.wav", "adpcm_sox_mono.ffmpeg.s16", 16, 1, 22050},
                      AgreementCase{"adpcm_sox_stereo.wav", "adpcm_sox_stereo.ffmpeg.s16", 16, 2, 22050},
                      // An odd LIST chunk and its pad byte before the data chunk.
                      AgreementCase{"list_pad.wav", "list_pad.ffmpeg.s16", 16, 1, 22050},
                      AgreementCase{"mulaw_ffmpeg_mono.wav", "mulaw_ffmpeg_mono.ffmpeg.s16", 16, 1, 8000},
                      AgreementCase{"mulaw_sox_stereo.wav", "mulaw_sox_stereo.ffmpeg.s16", 16, 2, 11025},
                      AgreementCase{"alaw_ffmpeg_stereo.wav", "alaw_ffmpeg_stereo.ffmpeg.s16", 16, 2, 11025},
                      AgreementCase{"alaw_sox_mono.wav", "alaw_sox_mono.ffmpeg.s16", 16, 1, 8000},
                      AgreementCase{"mulaw_all_codes.wav", "mulaw_all_codes.ffmpeg.s16", 16, 1, 8000},
                      AgreementCase{"alaw_all_codes.wav", "alaw_all_codes.ffmpeg.s16", 16, 1, 8000},
                      AgreementCase{"ima_ffmpeg_mono.wav", "ima_ffmpeg_mono.ffmpeg.s16", 16, 1, 22050},
                      AgreementCase{"ima_ffmpeg_mono_b256.wav", "ima_ffmpeg_mono_b256.ffmpeg.s16", 16, 1, 8000},
                      AgreementCase{"ima_ffmpeg_stereo.wav", "ima_ffmpeg_stereo.ffmpeg.s16", 16, 2, 22050},
                      AgreementCase{"ima_sox_mono.wav", "ima_sox_mono.ffmpeg.s16", 16, 1, 22050},
                      AgreementCase{"ima_sox_stereo.wav", "ima_sox_stereo.ffmpeg.s16", 16, 2, 11025},
                      AgreementCase{"pcm24_sox_mono.wav", "pcm24_sox_mono.ffmpeg.s16", 16, 1, 22050, 1},
                      AgreementCase{"pcm24_plain_mono.wav", "pcm24_plain_mono.ffmpeg.s16", 16, 1, 22050, 1},
                      AgreementCase{"pcm24_ffmpeg_stereo.wav", "pcm24_ffmpeg_stereo.ffmpeg.s16", 16, 2, 11025, 1},
                      AgreementCase{"pcm32_ffmpeg_stereo.wav", "pcm32_ffmpeg_stereo.ffmpeg.s16", 16, 2, 11025, 1},
                      // Floats round to nearest in both; samples beyond full scale clip.
                      AgreementCase{"float32_ffmpeg_mono_clipping.wav", "float32_ffmpeg_mono_clipping.ffmpeg.s16",
                                    16, 1, 8000},
                      AgreementCase{"float32_sox_stereo.wav", "float32_sox_stereo.ffmpeg.s16", 16, 2, 11025},
                      AgreementCase{"float64_ffmpeg_stereo.wav", "float64_ffmpeg_stereo.ffmpeg.s16", 16, 2, 11025},
                      // A JUNK chunk before fmt (ffmpeg's -rf64 auto), and piped output whose
                      // RIFF and data sizes are 0xFFFFFFFF.
                      AgreementCase{"junk_first_ffmpeg.wav", "junk_first_ffmpeg.ffmpeg.s16", 16, 1, 8000},
                      AgreementCase{"streamed_ffmpeg.wav", "streamed_ffmpeg.ffmpeg.s16", 16, 1, 8000}),
    [](const ::testing::TestParamInfo<AgreementCase>& info) {
        std::string name = info.param.wave;
        name = name.substr(0, name.find('.'));
        return name;
    });

// Files that ffmpeg reads but zol refuses, as unsupported rather than malformed.
TEST(Agreement, RefusedFilesAreUnsupported) {
    for (const char* name : {"rf64_ffmpeg.wav", "rifx_sox.wav", "quad_sox.wav"}) {
        zolSound sound;
        EXPECT_EQ(sound.load(fixture(name).c_str(), 0), ZOL_ERROR_UNSUPPORTED) << name;
        ExactImage image(readBytes(fixture(name)));
        EXPECT_EQ(sound.load(image.bytes.get(), image.size, 0), ZOL_ERROR_UNSUPPORTED) << name;
    }
}

} // namespace

// Files written by sox and ffmpeg load to exactly the samples that ffmpeg decodes from them
// (the .ffmpeg.* files next to each fixture; see fixtures/sound/README.md).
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
    for (size_t i = 0; i < common && firstDifference == common; ++i) {
        if (ours[i] != expected[i]) firstDifference = i;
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
                      AgreementCase{"list_pad.wav", "list_pad.ffmpeg.s16", 16, 1, 22050}),
    [](const ::testing::TestParamInfo<AgreementCase>& info) {
        std::string name = info.param.wave;
        name = name.substr(0, name.find('.'));
        return name;
    });

} // namespace

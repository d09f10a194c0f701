// Ogg Vorbis, Ogg Opus, FLAC and MP3 files load to the samples that each codec's own tool
// decodes from them (fixtures/codecs/regenerate.sh): oggdec, opusdec --no-dither, flac -d and
// mpg123 give exactly zol's samples for mono and stereo. Files of six channels are compared
// with the tool's six channels mixed down here by the standard coefficients, within 1 LSB
// (the mix rounds once in zol and once here, from floats summed in another order). mpg123's
// own program rounds 18 of the 26460 samples of the stereo MP3 (MPEG-2, 22050 Hz) one step
// otherwise than its library does for zol: that case allows 1 LSB too.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "codecTestSupport.hpp"
#include "soundTestSupport.hpp"
#include "zol.h"

using soundTest::ExactImage;
using soundTest::fixture;
using soundTest::readBytes;
using soundTest::samplesOf;
using soundTest::TempFile;

namespace {

enum class Codec { vorbis, opus, flac, mp3 };

bool builtIn(Codec codec) {
    switch (codec) {
    case Codec::vorbis: return codecTest::vorbisBuilt;
    case Codec::opus: return codecTest::opusBuilt;
    case Codec::flac: return codecTest::flacBuilt;
    case Codec::mp3: return codecTest::mp3Built;
    }
    return false;
}

// Where the six channels of a 5.1 file lie.
enum class Surround { none, vorbisOrder, waveOrder };

struct DecodeCase {
    const char* file;
    const char* reference;
    Codec codec;
    const char* codecName;
    unsigned int rate;
    unsigned int fileChannels;
    Surround surround;
    unsigned int loopStart; // 0 and 0: no loop tags
    unsigned int loopEnd;
    int tolerance = 0; // the largest difference of one sample, besides the downmix's
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.file; }

std::vector<int16_t> samples16(const zolWave::Bytes& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

// ITU-R BS.775: L = FL + C/sqrt2 + SL/sqrt2, LFE dropped, scaled by 1 / (1 + sqrt2).
std::vector<int16_t> downmixed(const std::vector<int16_t>& six, Surround order) {
    const double g = 1 / sqrt(2.0), norm = 1 / (1 + 2 * g);
    // FL, FR, C, SL, SR of each frame.
    const int vorbis[5] = {0, 2, 1, 3, 4}, wave[5] = {0, 1, 2, 4, 5};
    const int* at = order == Surround::vorbisOrder ? vorbis : wave;
    std::vector<int16_t> out;
    for (size_t f = 0; f + 6 <= six.size(); f += 6) {
        const int16_t* s = &six[f];
        out.push_back(static_cast<int16_t>(lrint((s[at[0]] + g * s[at[2]] + g * s[at[3]]) * norm)));
        out.push_back(static_cast<int16_t>(lrint((s[at[1]] + g * s[at[2]] + g * s[at[4]]) * norm)));
    }
    return out;
}

class CompressedDecode : public ::testing::TestWithParam<DecodeCase> {
protected:
    void SetUp() override {
        if (!builtIn(GetParam().codec)) GTEST_SKIP() << "built without " << GetParam().codecName;
    }
};

void expectSameAsTool(const zolSound& sound, const DecodeCase& c) {
    ASSERT_TRUE(sound.loaded());
    EXPECT_EQ(sound.bits(), 16u);
    EXPECT_EQ(sound.rate(), c.rate);
    EXPECT_EQ(sound.frequency(), c.rate);
    EXPECT_EQ(sound.fileRate(), c.rate);
    EXPECT_EQ(sound.fileChannels(), c.fileChannels);
    EXPECT_EQ(sound.channels(), c.fileChannels > 2 ? 2u : c.fileChannels);
    EXPECT_STREQ(sound.encodingName(), c.codecName);
    EXPECT_EQ(sound.formatTag(), 0u);
    EXPECT_EQ(sound.refusal(), nullptr);
    std::vector<int16_t> expected = samples16(readBytes(fixture(c.reference)));
    const int tolerance = c.surround == Surround::none ? c.tolerance : 1;
    if (c.surround != Surround::none) expected = downmixed(expected, c.surround);
    const std::vector<int16_t> ours = samples16(samplesOf(sound));
    ASSERT_EQ(ours.size(), expected.size());
    size_t firstDifference = ours.size();
    for (size_t i = 0; i < ours.size() && firstDifference == ours.size(); ++i)
        if (abs(ours[i] - expected[i]) > tolerance) firstDifference = i;
    EXPECT_EQ(firstDifference, ours.size()) << "first differing sample of " << c.file;
    if (c.loopEnd) {
        EXPECT_EQ(sound.loopStart(), c.loopStart);
        EXPECT_EQ(sound.loopEnd(), c.loopEnd);
    } else {
        EXPECT_EQ(sound.loopStart(), 0u);
        EXPECT_EQ(sound.loopEnd(), sound.frames());
    }
}

TEST_P(CompressedDecode, FileLoader) {
    zolSound sound;
    ASSERT_EQ(sound.load(fixture(GetParam().file).c_str(), 0), ZOL_OK);
    expectSameAsTool(sound, GetParam());
}

// The memory loader reads an exact-size block (AddressSanitizer sees any read past it) and
// decodes into a buffer of its own, so the image may go at once.
TEST_P(CompressedDecode, MemoryLoader) {
    zolSound sound;
    {
        ExactImage image(readBytes(fixture(GetParam().file)));
        ASSERT_EQ(sound.load(image.bytes.get(), image.size, 0), ZOL_OK);
    }
    expectSameAsTool(sound, GetParam());
}

TEST_P(CompressedDecode, CInterface) {
    const zolWave::Bytes bytes = readBytes(fixture(GetParam().file));
    zolSound* sound = zolSound_create();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(zolSound_loadMemory(sound, bytes.data(), static_cast<unsigned int>(bytes.size()), 0), ZOL_OK);
    EXPECT_STREQ(zolSound_encodingName(sound), GetParam().codecName);
    EXPECT_EQ(zolSound_fileChannels(sound), GetParam().fileChannels);
    zolSound_destroy(sound);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CompressedDecode,
    ::testing::Values(
        DecodeCase{"vorbis_mono.ogg", "vorbis_mono.oggdec.s16", Codec::vorbis, "Ogg Vorbis", 44100, 1, Surround::none, 0, 0},
        DecodeCase{"vorbis_stereo.ogg", "vorbis_stereo.oggdec.s16", Codec::vorbis, "Ogg Vorbis", 22050, 2,
                   Surround::none, 2000, 10000},
        DecodeCase{"vorbis_surround.ogg", "vorbis_surround.oggdec.s16", Codec::vorbis, "Ogg Vorbis", 48000, 6,
                   Surround::vorbisOrder, 0, 0},
        DecodeCase{"opus_mono.opus", "opus_mono.opusdec.s16", Codec::opus, "Ogg Opus", 48000, 1, Surround::none, 0, 0},
        DecodeCase{"opus_stereo.opus", "opus_stereo.opusdec.s16", Codec::opus, "Ogg Opus", 48000, 2, Surround::none,
                   4800, 24000},
        DecodeCase{"opus_surround.opus", "opus_surround.opusdec.s16", Codec::opus, "Ogg Opus", 48000, 6,
                   Surround::vorbisOrder, 0, 0},
        DecodeCase{"flac_mono.flac", "flac_mono.flac.s16", Codec::flac, "FLAC", 44100, 1, Surround::none, 1000, 5000},
        DecodeCase{"flac_stereo.flac", "flac_stereo.flac.s16", Codec::flac, "FLAC", 22050, 2, Surround::none, 0, 0},
        DecodeCase{"flac_surround.flac", "flac_surround.flac.s16", Codec::flac, "FLAC", 48000, 6, Surround::waveOrder,
                   0, 0},
        DecodeCase{"mp3_mono.mp3", "mp3_mono.mpg123.s16", Codec::mp3, "MP3", 44100, 1, Surround::none, 0, 0},
        DecodeCase{"mp3_stereo.mp3", "mp3_stereo.mpg123.s16", Codec::mp3, "MP3", 22050, 2, Surround::none, 0, 0,
                   1}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// A build without a decoder refuses its files as unsupported, and says why.
TEST(CompressedRefusal, BuildsWithoutACodecRefuseItsFiles) {
    const struct {
        const char* file;
        Codec codec;
        const char* refusal;
    } cases[] = {{"vorbis_mono.ogg", Codec::vorbis, "built without Vorbis"},
                 {"opus_mono.opus", Codec::opus, "built without Opus"},
                 {"flac_mono.flac", Codec::flac, "built without FLAC"},
                 {"mp3_mono.mp3", Codec::mp3, "built without MP3"}};
    for (const auto& c : cases) {
        if (builtIn(c.codec)) continue;
        zolSound sound;
        EXPECT_EQ(sound.load(fixture(c.file).c_str(), 0), ZOL_ERROR_UNSUPPORTED) << c.file;
        EXPECT_STREQ(sound.refusal(), c.refusal) << c.file;
        EXPECT_FALSE(sound.loaded());
        ExactImage image(readBytes(fixture(c.file)));
        EXPECT_EQ(sound.load(image.bytes.get(), image.size, 0), ZOL_ERROR_UNSUPPORTED) << c.file;
        EXPECT_STREQ(sound.refusal(), c.refusal) << c.file;
    }
}

// The limit refuses a file longer than it before the decode is kept, from both loaders; the
// setting survives loads, and its C twin sets the same value.
TEST(CompressedLimit, LongerThanTheLimitIsRefused) {
    for (const char* file : {"vorbis_mono.ogg", "opus_mono.opus", "flac_mono.flac", "mp3_mono.mp3"}) {
        zolSound sound;
        EXPECT_EQ(sound.maxDecodedSeconds(), ZOL_DEFAULT_MAX_DECODED_SECONDS);
        sound.maxDecodedSeconds(0);
        const int expected = ZOL_ERROR_UNSUPPORTED;
        EXPECT_EQ(sound.load(fixture(file).c_str(), 0), expected) << file;
        EXPECT_FALSE(sound.loaded());
        ASSERT_NE(sound.refusal(), nullptr);
        const std::string refusal = sound.refusal();
        const bool reasonGiven = refusal.find("limit") != std::string::npos || refusal.find("built without") == 0;
        EXPECT_TRUE(reasonGiven) << refusal;
        sound.maxDecodedSeconds(1); // the fixtures are shorter than a second
        const int loaded = sound.load(fixture(file).c_str(), 0);
        EXPECT_TRUE(loaded == ZOL_OK || refusal.find("built without") == 0) << file;
        EXPECT_EQ(sound.maxDecodedSeconds(), 1u);
    }
    zolSound* sound = zolSound_create();
    zolSound_setMaxDecodedSeconds(sound, 42);
    EXPECT_EQ(zolSound_getMaxDecodedSeconds(sound), 42u);
    zolSound_destroy(sound);
}

// WAVE files keep loading as WAVE whatever their first bytes look like, as long as the fmt
// chunk follows at byte 12, as the loaders have always accepted.
TEST(CompressedDetection, WaveWithAForeignSignatureStaysWave) {
    const zolWave::Bytes wave = readBytes(std::string(ZOL_SOUND_FIXTURES) + "/../sound/pcm16_mono.wav");
    ASSERT_GT(wave.size(), 44u);
    const unsigned char signatures[][4] = {{'O', 'g', 'g', 'S'}, {'f', 'L', 'a', 'C'}, {'I', 'D', '3', 4},
                                           {0xFF, 0xFB, 0x90, 0x00}};
    zolSound reference;
    ASSERT_EQ(reference.load(TempFile("plain", wave).c_str(), 0), ZOL_OK);
    for (const auto& signature : signatures) {
        zolWave::Bytes disguised = wave;
        memcpy(disguised.data(), signature, 4);
        zolSound fromFile, fromMemory;
        EXPECT_EQ(fromFile.load(TempFile("disguised", disguised).c_str(), 0), ZOL_OK) << signature[0];
        ExactImage image(disguised);
        EXPECT_EQ(fromMemory.load(image.bytes.get(), image.size, ZOL_LOAD_COPY), ZOL_OK) << signature[0];
        EXPECT_EQ(samplesOf(fromFile), samplesOf(reference));
        EXPECT_EQ(samplesOf(fromMemory), samplesOf(reference));
        EXPECT_STREQ(fromFile.encodingName(), "PCM");
    }
}

} // namespace

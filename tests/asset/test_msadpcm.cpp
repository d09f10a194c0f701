// MS-ADPCM: one code at a time, block layouts, and the formats and blocks the decoder refuses.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "soundTestSupport.hpp"

using namespace zolWave;
using soundTest::ExactImage;

namespace {

struct NibbleCase {
    const char* name;
    int16_t sample1, sample2;
    short coef1, coef2;
    uint16_t delta;
    unsigned char code;
    int sample;
    uint16_t newDelta;
};

void PrintTo(const NibbleCase& c, std::ostream* os) { *os << c.name; }

class Nibble : public ::testing::TestWithParam<NibbleCase> {};

TEST_P(Nibble, DecodesOneCode) {
    const NibbleCase& c = GetParam();
    zolSound sound;
    struct_decodestate_MSADPCM state{0, c.delta, c.sample1, c.sample2};
    short pair[2] = {c.coef1, c.coef2};
    EXPECT_EQ(zolTestAccess::nibbleMsAdpcm(sound, &state, c.code, pair), c.sample);
    EXPECT_EQ(state.sample1, c.sample);
    EXPECT_EQ(state.sample2, c.sample1);
    EXPECT_EQ(state.delta, c.newDelta);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Nibble,
    ::testing::Values(
        // (240 x -1) / 256 truncates to 0; a shift would give -1.
        NibbleCase{"PredictionTruncatesTowardZero", -1, 0, 240, 0, 16, 0, 0, 16},
        NibbleCase{"ClampsHigh", 32760, 0, 256, 0, 16, 7, 32767, 38},
        NibbleCase{"ClampsLow", -1000, 0, 256, 0, 4096, 8, -32768, 12288},
        NibbleCase{"DeltaNeverBelow16", 0, 0, 256, 0, 16, 0, 0, 16},
        NibbleCase{"BothCoefficientsAndOldDelta", 100, 50, 512, -256, 300, 4, 1350, 359},
        NibbleCase{"NegativeCodeWithUnsignedDelta", 0, 0, 0, 0, 65535, 15, -32768, 58879},
        // The two products of extreme values sum to 2^31, past 32-bit range.
        NibbleCase{"ExtremeProductsDoNotWrap", -32768, -32768, -32768, -32768, 16, 0, 32767, 16},
        NibbleCase{"DeltaIsStoredIn16Bits", 0, 0, 0, 0, 60000, 8, -32768, static_cast<uint16_t>(180000)}),
    [](const ::testing::TestParamInfo<NibbleCase>& info) { return info.param.name; });

// A mono block header: predictor, delta, sample1, sample2.
Bytes monoHeader(unsigned int predictor, unsigned int delta, int sample1, int sample2) {
    Bytes out{static_cast<unsigned char>(predictor)};
    put16(out, delta);
    put16(out, static_cast<unsigned int>(sample1) & 0xFFFF);
    put16(out, static_cast<unsigned int>(sample2) & 0xFFFF);
    return out;
}

Bytes joined2(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Bytes adpcmImage(unsigned int channels, unsigned int blockAlign, unsigned int samplesPerBlock, const Bytes& data,
                 unsigned int coefficientCount = 7) {
    return image({chunk("fmt ", adpcmFormat(channels, 22050, blockAlign, samplesPerBlock, coefficientCount)),
                  chunk("data", data)});
}

std::vector<int> samplesOf(const zolSound& sound) {
    const Bytes bytes = soundTest::samplesOf(sound);
    std::vector<int> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

// Loads through memory and through a file; both must give the same sound.
std::vector<int> loadBoth(const Bytes& wave, unsigned int expectFrames, const char* name) {
    ExactImage exact(wave);
    zolSound fromMemory;
    EXPECT_EQ(fromMemory.load(exact.bytes.get(), exact.size, 0), 0);
    EXPECT_TRUE(zolTestAccess::ownsData(fromMemory));
    EXPECT_EQ(fromMemory.frames(), expectFrames);
    EXPECT_EQ(fromMemory.bits(), 16u);
    zolSound fromFile;
    EXPECT_EQ(fromFile.load(soundTest::TempFile(name, wave).c_str(), 0), 0);
    EXPECT_EQ(samplesOf(fromFile), samplesOf(fromMemory));
    return samplesOf(fromMemory);
}

TEST(MsAdpcmBlocks, MonoHeaderSamplesThenHighAndLowCode) {
    Bytes block = monoHeader(0, 16, 100, 50);
    block.push_back(0x12);
    EXPECT_EQ(loadBoth(adpcmImage(1, 8, 4, block), 4, "mono_block"), (std::vector<int>{50, 100, 116, 148}));
}

TEST(MsAdpcmBlocks, StereoInterleavesHeaderAndCodes) {
    Bytes block{0, 1};
    for (int v : {16, 32, 100, -200, 50, -100}) put16(block, static_cast<unsigned int>(v) & 0xFFFF);
    block.push_back(0x3F); // left code 3 with pair (256, 0), right code -1 with pair (512, -256)
    EXPECT_EQ(loadBoth(adpcmImage(2, 15, 3, block), 3, "stereo_block"),
              (std::vector<int>{50, -100, 100, -200, 148, -332}));
}

TEST(MsAdpcmBlocks, OddMonoBlockEndsOnItsHighCode) {
    Bytes block = monoHeader(0, 16, 0, 0);
    block.push_back(0x12);
    block.push_back(0x3F); // the low code is no frame of the block
    EXPECT_EQ(loadBoth(adpcmImage(1, 9, 5, block), 5, "odd_mono"), (std::vector<int>{0, 0, 16, 48, 96}));
}

TEST(MsAdpcmBlocks, EachBlockStartsAtItsMultipleOfBlockAlign) {
    Bytes blocks = monoHeader(0, 16, 1, 2);
    blocks.insert(blocks.end(), {0x00, 0xFF, 0xFF}); // one code byte, two spare bytes
    const Bytes second = monoHeader(0, 16, 9, 7);
    blocks.insert(blocks.end(), second.begin(), second.end());
    blocks.insert(blocks.end(), {0x00, 0xFF, 0xFF});
    const std::vector<int> samples = loadBoth(adpcmImage(1, 10, 4, blocks), 8, "spare_bytes");
    EXPECT_EQ(samples[4], 7);
    EXPECT_EQ(samples[5], 9);
}

TEST(MsAdpcmBlocks, PartialBlocksAreDropped) {
    const Bytes block = joined2(monoHeader(0, 16, 0, 0), Bytes{0x11});
    Bytes twoAndAHalf;
    for (int i = 0; i < 2; ++i) twoAndAHalf.insert(twoAndAHalf.end(), block.begin(), block.end());
    twoAndAHalf.insert(twoAndAHalf.end(), block.begin(), block.begin() + 4);
    loadBoth(adpcmImage(1, 8, 4, twoAndAHalf), 8, "two_and_a_half");
    // Less than one block is a sound of 0 frames, and still loaded.
    zolSound sound;
    ExactImage shortImage(adpcmImage(1, 8, 4, Bytes(block.begin(), block.begin() + 7)));
    EXPECT_EQ(sound.load(shortImage.bytes.get(), shortImage.size, 0), 0);
    EXPECT_TRUE(sound.loaded());
    EXPECT_EQ(sound.frames(), 0u);
}

TEST(MsAdpcmBlocks, CoefficientsComeFromTheFile) {
    Bytes wave = adpcmImage(1, 8, 4, joined2(monoHeader(0, 16, 100, 0), Bytes{0x00}));
    wave[20 + 22] = 128; // pair 0 becomes (128, 0): the prediction is half of sample1
    wave[20 + 23] = 0;
    EXPECT_EQ(loadBoth(wave, 4, "own_coefficients"), (std::vector<int>{0, 100, 50, 25}));
}

struct FormatCase {
    const char* name;
    unsigned int channels, blockAlign, samplesPerBlock, coefficientCount;
    int result;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class MsAdpcmFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MsAdpcmFormats, AreAcceptedOrRefused) {
    const FormatCase& c = GetParam();
    const Bytes wave = adpcmImage(c.channels, c.blockAlign, c.samplesPerBlock, Bytes(64, 0), c.coefficientCount);
    soundTest::expectLoadFromMemoryAndFile(c.name, wave, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MsAdpcmFormats,
    ::testing::Values(FormatCase{"Mono", 1, 8, 4, 7, 0}, FormatCase{"Stereo", 2, 15, 3, 7, 0},
                      FormatCase{"SixCoefficients", 1, 8, 4, 6, -100},
                      FormatCase{"EightCoefficients", 1, 8, 4, 8, -100}, FormatCase{"BlockAlignZero", 1, 0, 4, 7, -100},
                      FormatCase{"OneSamplePerBlock", 1, 8, 1, 7, -100},
                      FormatCase{"MonoCodesPastTheBlock", 1, 7, 4, 7, -100},
                      FormatCase{"StereoCodesPastTheBlock", 2, 14, 3, 7, -100}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(MsAdpcmBlocks, PredictorBeyondTheSevenPairsFailsTheLoad) {
    Bytes blocks = joined2(monoHeader(0, 16, 0, 0), Bytes{0x11});
    const Bytes bad = joined2(monoHeader(7, 16, 0, 0), Bytes{0x11});
    blocks.insert(blocks.end(), bad.begin(), bad.end());
    const Bytes wave = adpcmImage(1, 8, 4, blocks);
    soundTest::expectLoadFromMemoryAndFile("predictor7", wave, -100);
}

TEST(MsAdpcmDecoder, FreesTheSourceOnlyWhenAskedAndOnlyOnSuccess) {
    zolSound sound;
    struct_WaveHeader format{};
    format.wFormatTag = 2;
    format.nChannels = 1;
    format.nBlockAlign = 8;
    format.wBitsPerSample = 4;
    format.wSamplesPerBlock = 4;
    format.wNumCoef = 7;
    format.aCoef[0][0] = 256;
    ASSERT_EQ(zolTestAccess::initMsAdpcm(sound, &format), 0);

    const Bytes good = joined2(monoHeader(0, 16, 0, 0), Bytes{0x11});
    unsigned char* source = static_cast<unsigned char*>(malloc(good.size()));
    std::copy(good.begin(), good.end(), source);
    unsigned char* data = source;
    unsigned int length = static_cast<unsigned int>(good.size());
    ASSERT_EQ(zolTestAccess::decodeMsAdpcm(sound, &data, &length, true), 0); // frees source
    EXPECT_EQ(length, 8u);
    free(data);

    const Bytes bad = joined2(monoHeader(9, 16, 0, 0), Bytes{0x11});
    source = static_cast<unsigned char*>(malloc(bad.size()));
    std::copy(bad.begin(), bad.end(), source);
    data = source;
    length = static_cast<unsigned int>(bad.size());
    EXPECT_EQ(zolTestAccess::decodeMsAdpcm(sound, &data, &length, true), -1);
    EXPECT_EQ(data, nullptr);
    free(source); // still the caller's
}

} // namespace

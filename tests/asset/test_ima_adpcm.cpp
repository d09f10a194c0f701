// IMA ADPCM blocks decoded at load time: the header sample, the codes low nibble first in
// groups of four bytes per channel, the clamps, a short last block, and the block layouts
// that cannot be decoded.
#include <gtest/gtest.h>

#include <vector>

#include "soundTestSupport.hpp"

using namespace zolWave;
using soundTest::ExactImage;

namespace {

Bytes imaFormat(unsigned int channels, unsigned int blockAlign, unsigned int samplesPerBlock) {
    Bytes body;
    put16(body, 0x11);
    put16(body, channels);
    put32(body, 8000);
    put32(body, 4000);
    put16(body, blockAlign);
    put16(body, 4);
    put16(body, 2);
    put16(body, samplesPerBlock);
    return body;
}

Bytes imaImage(unsigned int channels, unsigned int blockAlign, unsigned int samplesPerBlock, const Bytes& data) {
    return image({chunk("fmt ", imaFormat(channels, blockAlign, samplesPerBlock)), chunk("data", data)});
}

// One channel's block header: the first sample, the step index, a reserved byte.
Bytes header(int sample, unsigned int index) {
    Bytes out;
    put16(out, static_cast<unsigned int>(sample) & 0xFFFF);
    out.push_back(static_cast<unsigned char>(index));
    out.push_back(0);
    return out;
}

Bytes operator+(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<int> samplesOf(const zolSound& sound) {
    const Bytes bytes = soundTest::samplesOf(sound);
    std::vector<int> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

// Loads through memory and through a file; both must give the same samples.
std::vector<int> loadBoth(const Bytes& wave, const char* name) {
    ExactImage exact(wave);
    zolSound fromMemory;
    EXPECT_EQ(fromMemory.load(exact.bytes.get(), exact.size, 0), 0);
    EXPECT_EQ(fromMemory.bits(), 16u);
    zolSound fromFile;
    EXPECT_EQ(fromFile.load(soundTest::TempFile(name, wave).c_str(), 0), 0);
    EXPECT_EQ(samplesOf(fromFile), samplesOf(fromMemory));
    return samplesOf(fromMemory);
}

TEST(ImaAdpcmBlocks, HeaderSampleThenLowAndHighCode) {
    // Code 1 at step 7 adds (3 x 7) >> 3 = 2, code 2 adds 4, code 0 adds nothing.
    const Bytes block = header(0, 0) + Bytes{0x21, 0x00, 0x00, 0x00};
    EXPECT_EQ(loadBoth(imaImage(1, 8, 9, block), "ima_mono"), (std::vector<int>{0, 2, 6, 6, 6, 6, 6, 6, 6}));
}

TEST(ImaAdpcmBlocks, ClampsTheSampleAndTheStepIndex) {
    // A header index past 88 is taken as 88.
    const Bytes block = header(32767, 200) + Bytes{0xF7, 0x0F, 0x00, 0x00};
    EXPECT_EQ(loadBoth(imaImage(1, 8, 9, block), "ima_clamp"),
              (std::vector<int>{32767, 32767, -28671, -32768, -28673, -24949, -21564, -18487, -15689}));
}

TEST(ImaAdpcmBlocks, StereoTakesFourBytesOfEachChannelInTurn) {
    const Bytes block = header(100, 0) + header(-100, 0) + Bytes(4, 0x11) + Bytes(4, 0x99);
    std::vector<int> expected;
    for (int frame = 0; frame < 9; ++frame) {
        expected.push_back(100 + 2 * frame);
        expected.push_back(-100 - 2 * frame);
    }
    EXPECT_EQ(loadBoth(imaImage(2, 16, 9, block), "ima_stereo"), expected);
}

TEST(ImaAdpcmBlocks, AShortLastBlockKeepsItsWholeGroups) {
    const Bytes whole = header(0, 0) + Bytes(8, 0x11); // 17 frames
    struct Case {
        Bytes last;
        size_t frames;
    };
    const Case cases[] = {
        {Bytes{}, 17},
        {header(5, 0) + Bytes(4, 0x11), 17 + 9},
        {header(5, 0) + Bytes(6, 0x11), 17 + 9}, // the group cut short is dropped
        {header(5, 0), 17 + 1},
        {Bytes{1, 2, 3}, 17}, // not even a header
    };
    for (const Case& c : cases) {
        const std::vector<int> samples = loadBoth(imaImage(1, 12, 17, whole + c.last), "ima_short");
        ASSERT_EQ(samples.size(), c.frames);
        if (c.frames > 17) {
            EXPECT_EQ(samples[17], 5);
        }
        if (c.frames > 18) {
            EXPECT_EQ(samples[18], 7);
        }
    }
}

struct FormatCase {
    const char* name;
    unsigned int channels, blockAlign, samplesPerBlock;
    int result;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ImaAdpcmFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ImaAdpcmFormats, AreAcceptedOrRefused) {
    const FormatCase& c = GetParam();
    const Bytes wave = imaImage(c.channels, c.blockAlign, c.samplesPerBlock, Bytes(64, 0x37));
    soundTest::expectLoadFromMemoryAndFile(c.name, wave, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImaAdpcmFormats,
    ::testing::Values(FormatCase{"Mono", 1, 8, 9, 0}, FormatCase{"Stereo", 2, 16, 9, 0},
                      FormatCase{"FewerFramesThanTheBlockHolds", 1, 12, 10, 0},
                      FormatCase{"OneFramePerBlock", 1, 4, 1, 0}, FormatCase{"BlockAlignZero", 1, 0, 9, -100},
                      FormatCase{"BlockSmallerThanItsHeader", 2, 7, 1, -100},
                      FormatCase{"NoFramesPerBlock", 1, 8, 0, -100},
                      FormatCase{"MonoCodesPastTheBlock", 1, 8, 10, -100},
                      FormatCase{"StereoCodesPastTheBlock", 2, 16, 10, -100},
                      FormatCase{"ThreeChannels", 3, 24, 9, -100}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(ImaAdpcmFormats, AnImageMustHoldFramesPerBlock) {
    Bytes format = imaFormat(1, 8, 9);
    format.resize(18);
    const Bytes wave = image({chunk("fmt ", format)});
    ExactImage exact(wave);
    zolSound sound;
    EXPECT_EQ(sound.load(exact.bytes.get(), exact.size, 0), -300);
}

} // namespace

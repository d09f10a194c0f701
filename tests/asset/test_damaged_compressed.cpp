// Cut, damaged and lying compressed files give a result code, never a crash or a read outside
// the image (the memory loader reads an exact-size block; AddressSanitizer watches it), and a
// sound that did not load holds nothing.
#include <gtest/gtest.h>

#include <stdint.h>

#include <functional>
#include <string>

#include "soundTestSupport.hpp"
#include "zolOggPage.hpp"

using soundTest::ExactImage;
using soundTest::fixture;
using soundTest::readBytes;
using soundTest::TempFile;

namespace {

const int anyCode = 1; // the case only has to give a code, whichever

struct DamageCase {
    const char* name;
    const char* file;
    std::function<void(zolWave::Bytes&)> damage;
    int expected; // the result, or anyCode
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::function<void(zolWave::Bytes&)> cutTo(double share) {
    return [share](zolWave::Bytes& b) { b.resize(static_cast<size_t>(b.size() * share)); };
}

std::function<void(zolWave::Bytes&)> cutLast(size_t bytes) {
    return [bytes](zolWave::Bytes& b) { b.resize(b.size() - bytes); };
}

// A run of 0xFF over the middle of the file.
void smearMiddle(zolWave::Bytes& b) {
    for (size_t i = b.size() / 2; i < b.size() / 2 + 64 && i < b.size(); ++i) b[i] = 0xFF;
}

class DamagedCompressed : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCompressed, GivesACodeFromBothLoaders) {
    const DamageCase& c = GetParam();
    zolWave::Bytes bytes = readBytes(fixture(c.file));
    ASSERT_FALSE(bytes.empty());
    c.damage(bytes);
    ExactImage image(bytes);
    zolSound fromMemory, fromFile;
    const int memoryResult = fromMemory.load(image.bytes.get(), image.size, 0);
    const int fileResult = fromFile.load(TempFile(c.name, bytes).c_str(), 0);
    EXPECT_EQ(memoryResult, fileResult);
    for (const int result : {memoryResult, fileResult}) {
        EXPECT_TRUE(result == ZOL_OK || result == ZOL_ERROR_UNSUPPORTED || result == ZOL_ERROR_MALFORMED) << result;
        // A build without the codec refuses every such file alike.
        const bool builtWithout = result == ZOL_ERROR_UNSUPPORTED && fromMemory.refusal() &&
                                  std::string(fromMemory.refusal()).find("built without") == 0;
        if (c.expected != anyCode && !builtWithout) {
            EXPECT_EQ(result, c.expected);
        }
    }
    EXPECT_EQ(fromMemory.loaded(), memoryResult == ZOL_OK);
    EXPECT_EQ(fromFile.loaded(), fileResult == ZOL_OK);
    if (memoryResult == ZOL_OK) {
        EXPECT_EQ(soundTest::samplesOf(fromMemory), soundTest::samplesOf(fromFile));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedCompressed,
    ::testing::Values(
        // Ogg files cut anywhere, even at a page boundary, lack their end-of-stream page.
        DamageCase{"vorbis_cut_headers", "vorbis_stereo.ogg", cutTo(0.02), ZOL_ERROR_MALFORMED},
        DamageCase{"vorbis_cut_half", "vorbis_stereo.ogg", cutTo(0.5), ZOL_ERROR_MALFORMED},
        DamageCase{"vorbis_cut_last_byte", "vorbis_stereo.ogg", cutLast(1), ZOL_ERROR_MALFORMED},
        // vorbisfile drops a page whose CRC fails and plays on, as oggdec does.
        DamageCase{"vorbis_smeared", "vorbis_stereo.ogg", smearMiddle, anyCode},
        DamageCase{"vorbis_lies_stereo", "vorbis_mono.ogg",
                   [](zolWave::Bytes& b) {
                       b[39] = 2; // the identification header's channel count
                       zolResealOggPage(b, 0);
                   },
                   anyCode},
        DamageCase{"vorbis_lies_rate", "vorbis_mono.ogg",
                   [](zolWave::Bytes& b) {
                       b[43] = b[44] = b[45] = 0xFF; // a rate of about 2^31
                       b[46] = 0x7F;
                       zolResealOggPage(b, 0);
                   },
                   anyCode},
        // Chained files are refused: vorbisfile leaks on damaged ones (xiph/vorbis issue 125).
        DamageCase{"vorbis_chained", "vorbis_mono.ogg",
                   [](zolWave::Bytes& b) {
                       const zolWave::Bytes next = readBytes(fixture("vorbis_stereo.ogg"));
                       b.insert(b.end(), next.begin(), next.end());
                   },
                   ZOL_ERROR_UNSUPPORTED},
        DamageCase{"opus_chained", "opus_mono.opus",
                   [](zolWave::Bytes& b) {
                       const zolWave::Bytes next = readBytes(fixture("opus_stereo.opus"));
                       b.insert(b.end(), next.begin(), next.end());
                   },
                   ZOL_ERROR_UNSUPPORTED},
        DamageCase{"opus_cut_half", "opus_stereo.opus", cutTo(0.5), ZOL_ERROR_MALFORMED},
        DamageCase{"opus_cut_last_byte", "opus_stereo.opus", cutLast(1), ZOL_ERROR_MALFORMED},
        DamageCase{"opus_smeared", "opus_stereo.opus", smearMiddle, ZOL_ERROR_MALFORMED},
        DamageCase{"opus_lies_channels", "opus_mono.opus",
                   [](zolWave::Bytes& b) {
                       b[37] = 6; // OpusHead's channel count, with mapping family 0
                       zolResealOggPage(b, 0);
                   },
                   anyCode},
        // FLAC declares its length: a cut or a lie about it is found.
        DamageCase{"flac_cut_metadata", "flac_stereo.flac", cutTo(0.001), ZOL_ERROR_MALFORMED},
        DamageCase{"flac_cut_half", "flac_stereo.flac", cutTo(0.5), ZOL_ERROR_MALFORMED},
        DamageCase{"flac_cut_last_byte", "flac_stereo.flac", cutLast(1), ZOL_ERROR_MALFORMED},
        DamageCase{"flac_smeared", "flac_stereo.flac", smearMiddle, ZOL_ERROR_MALFORMED},
        DamageCase{"flac_lies_length", "flac_stereo.flac", [](zolWave::Bytes& b) { b[25] ^= 1; }, ZOL_ERROR_MALFORMED},
        DamageCase{"flac_lies_huge_length", "flac_stereo.flac",
                   [](zolWave::Bytes& b) { b[21] |= 0x0F, b[22] = b[23] = b[24] = b[25] = 0xFF; }, anyCode},
        DamageCase{"flac_lies_channels", "flac_stereo.flac", [](zolWave::Bytes& b) { b[20] ^= 0x02; },
                   ZOL_ERROR_MALFORMED},
        // MP3 frames stand alone: a cut file decodes the whole frames it still has.
        DamageCase{"mp3_cut_tag", "mp3_stereo.mp3", cutTo(0.01), anyCode},
        DamageCase{"mp3_cut_half", "mp3_stereo.mp3", cutTo(0.5), anyCode},
        DamageCase{"mp3_cut_last_byte", "mp3_stereo.mp3", cutLast(1), anyCode},
        DamageCase{"mp3_smeared", "mp3_stereo.mp3", smearMiddle, anyCode},
        DamageCase{"mp3_only_a_header", "mp3_stereo.mp3", [](zolWave::Bytes& b) { b.resize(4); }, anyCode}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

} // namespace

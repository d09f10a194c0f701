// The file and the memory loader read the same images by the same rules; where they
// differ (an empty data chunk, fmt fields beyond the end), the table says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soundTestSupport.hpp"

using namespace zolWave;
using soundTest::ExactImage;
using soundTest::samplesOf;

namespace {

struct LoaderCase {
    std::string name;
    Bytes image;
    int memoryResult;
    int fileResult;
    unsigned int frames;
    unsigned int bits;
    unsigned int channels;
    Bytes samples; // the loaded sample bytes, when the load succeeds
};

void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }

Bytes pcmImage(unsigned int channels, unsigned int bits, const Bytes& body) {
    return image({chunk("fmt ", pcmFormat(channels, 22050, bits)), chunk("data", body)});
}

Bytes truncated(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

// A WAVE_FORMAT_EXTENSIBLE fmt body (40 bytes) whose sub-format GUID is derived from subTag,
// or, with tail false, a GUID of some other family.
Bytes extensibleFormat(unsigned int channels, unsigned int bits, unsigned int subTag, bool tail = true) {
    Bytes body = pcmFormat(channels, 22050, bits, 0xFFFE);
    put16(body, 22);   // cbSize
    put16(body, bits); // valid bits
    put32(body, channels == 2 ? 3 : 4);
    put16(body, subTag);
    const unsigned char guidTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    for (unsigned char b : guidTail) body.push_back(tail ? b : static_cast<unsigned char>(b ^ 0x5A));
    return body;
}

std::vector<LoaderCase> loaderCases() {
    const Bytes body = pattern(64);
    const Bytes odd = pattern(3, 7);
    const Bytes fmt = chunk("fmt ", pcmFormat(1, 22050, 16));
    const Bytes data = chunk("data", body);
    std::vector<LoaderCase> cases = {
        {"Pcm16Mono", pcmImage(1, 16, body), 0, 0, 32, 16, 1, body},
        {"Pcm8Stereo", pcmImage(2, 8, body), 0, 0, 32, 8, 2, body},
        {"Fmt18ThenList", image({chunk("fmt ", pcmFormat(1, 22050, 16, 1, 18)), chunk("LIST", pattern(10)), data}),
         0, 0, 32, 16, 1, body},
        {"Fmt20ThenCue", image({chunk("fmt ", pcmFormat(1, 22050, 16, 1, 20)), chunk("cue ", pattern(24)), data}), 0,
         0, 32, 16, 1, body},
        {"Mono16Of1001Bytes", pcmImage(1, 16, pattern(1001)), 0, 0, 500, 16, 1, truncated(pattern(1001), 1000)},
        {"Stereo8Of1001Bytes", pcmImage(2, 8, pattern(1001)), 0, 0, 500, 8, 2, truncated(pattern(1001), 1000)},
        {"Stereo16Of1002Bytes", pcmImage(2, 16, pattern(1002)), 0, 0, 250, 16, 2, truncated(pattern(1002), 1000)},
        // The format tag decides: 8 or 16 bits of anything but PCM are not played as PCM.
        {"FloatTagWith8BitsIsRefused", image({chunk("fmt ", pcmFormat(1, 22050, 8, 3)), data}), -100, -100, 0, 0, 0, {}},
        {"MsAdpcmTagWith16BitsIsRefused", image({chunk("fmt ", pcmFormat(1, 22050, 16, 2)), data}), -100, -100, 0, 0,
         0, {}},
        {"Mp3TagIsRefused", image({chunk("fmt ", pcmFormat(1, 22050, 16, 0x55)), data}), -100, -100, 0, 0, 0, {}},
        {"Bits12", pcmImage(1, 12, body), -100, -100, 0, 0, 0, {}},
        // Extensible headers are read through their sub-format: PCM and float only.
        {"ExtensiblePcm16", image({chunk("fmt ", extensibleFormat(2, 16, 1)), data}), 0, 0, 16, 16, 2, body},
        {"ExtensibleMsAdpcm", image({chunk("fmt ", extensibleFormat(1, 4, 2)), data}), -100, -100, 0, 0, 0, {}},
        {"ExtensibleOtherGuid", image({chunk("fmt ", extensibleFormat(1, 16, 1, false)), data}), -100, -100, 0, 0, 0,
         {}},
        // An image must hold the GUID; a file reads what is missing as zero, no known GUID.
        {"ExtensibleCutBeforeItsGuid", truncated(image({chunk("fmt ", extensibleFormat(1, 16, 1))}), 56), -300, -100,
         0, 0, 0, {}},
        {"ThreeChannels", pcmImage(3, 16, body), -100, -100, 0, 0, 0, {}},
        {"NoChannels", pcmImage(0, 16, body), -100, -100, 0, 0, 0, {}},
        {"FourBitsNotMsAdpcm", image({chunk("fmt ", pcmFormat(1, 22050, 4, 0x31)), data}), -100, -100, 0, 0, 0, {}},
        // fmt may follow any other chunk, as RIFF allows; the data chunk must follow fmt.
        {"FmtAfterList", image({chunk("LIST", pattern(4)), fmt, data}), 0, 0, 32, 16, 1, body},
        {"FmtAfterOddJunkAndItsPad", image({chunk("JUNK", odd, true), fmt, data}), 0, 0, 32, 16, 1, body},
        {"DataBeforeFmt", image({data, fmt}), -300, -300, 0, 0, 0, {}},
        {"UnsupportedFmtAfterList", image({chunk("LIST", pattern(4)), chunk("fmt ", pcmFormat(1, 22050, 12)), data}),
         -100, -100, 0, 0, 0, {}},
        // The format is judged before the walk goes on to the data chunk.
        {"UnsupportedFormatWithoutData", image({chunk("fmt ", pcmFormat(4, 22050, 16))}), -100, -100, 0, 0, 0, {}},
        // A writer that could not seek back leaves the data size unknown (or 0): the samples
        // run to the end of the image, in whole frames.
        {"StreamedDataSize", image({fmt, chunkWithSize("data", 0xFFFFFFFFu, pattern(65))}), 0, 0, 32, 16, 1,
         truncated(pattern(65), 64)},
        {"ZeroDataSizeWithBytesAfterIt", image({fmt, chunkWithSize("data", 0, body)}), 0, 0, 32, 16, 1, body},
        {"StreamedDataSizeWithNothingAfterIt", image({fmt, chunkWithSize("data", 0xFFFFFFFFu, {})}), 0, -300, 0, 16, 1,
         {}},
        {"OddChunkWithPadByte", image({fmt, chunk("LIST", odd, true), data}), 0, 0, 32, 16, 1, body},
        {"OddChunkWithoutPadByte", image({fmt, chunk("LIST", odd), data}), 0, 0, 32, 16, 1, body},
        // Neither directly after the odd body nor one byte on is there a chunk id: the walk
        // follows the unpadded place as ever and leaves the image.
        {"OddChunkFollowedByNoHeader",
         image({fmt, chunk("LIST", odd), Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, data}), -300, -300, 0, 0, 0, {}},
        {"EmptyDataChunk", pcmImage(1, 16, {}), 0, -300, 0, 16, 1, {}},
        {"DataPastTheEnd", image({fmt, chunkWithSize("data", 65, body)}), -300, -300, 0, 0, 0, {}},
        {"NoDataChunk", image({fmt, chunk("LIST", pattern(8))}), -300, -300, 0, 0, 0, {}},
        // 54 + 8 + 0xFFFFFFEE wraps to 44 in 32 bits, where a data chunk waits inside JUNK.
        {"ChunkSizeWrapping32Bits",
         image({fmt, chunk("JUNK", chunk("data", {1, 2})), chunkWithSize("LIST", 0xFFFFFFEEu, {})}),
         -300, -300, 0, 0, 0, {}},
        {"CutInsideFmtHeader", truncated(pcmImage(1, 16, body), 18), -300, -300, 0, 0, 0, {}},
        // The file loader reads missing fmt bytes as zero, so the bit count is 0.
        {"CutInsideFmtFields", truncated(pcmImage(1, 16, body), 30), -300, -100, 0, 0, 0, {}},
        // An MS-ADPCM image must hold all of its fmt fields; a file takes them from the bytes
        // that follow, here the data chunk, whose "da" is no coefficient count of 7.
        {"MsAdpcmImageEndsBeforeCoefficients",
         image({chunk("fmt ", truncated(adpcmFormat(1, 22050, 8, 4), 20)), chunk("data", pattern(8))}), -300, -100, 0,
         0, 0, {}},
    };
    Bytes anyRiffHeader = pcmImage(1, 16, body);
    for (int i = 0; i < 12; ++i) anyRiffHeader[i] = static_cast<unsigned char>(0xA0 + i);
    cases.push_back({"AnyTwelveBytesBeforeFmt", anyRiffHeader, 0, 0, 32, 16, 1, body});
    // Forms with 64-bit or big-endian sizes are named and refused.
    for (const char* form : {"RF64", "BW64", "RIFX"}) {
        Bytes other = pcmImage(1, 16, body);
        for (int i = 0; i < 4; ++i) other[i] = static_cast<unsigned char>(form[i]);
        cases.push_back({std::string("Form") + form, other, -100, -100, 0, 0, 0, {}});
    }
    return cases;
}

class WaveLoaders : public ::testing::TestWithParam<LoaderCase> {};

void expectLoaded(const zolSound& sound, const LoaderCase& c) {
    EXPECT_TRUE(sound.loaded());
    EXPECT_EQ(sound.frames(), c.frames);
    EXPECT_EQ(sound.bits(), c.bits);
    EXPECT_EQ(sound.channels(), c.channels);
    EXPECT_EQ(sound.rate(), 22050u);
    EXPECT_EQ(samplesOf(sound), c.samples);
}

TEST_P(WaveLoaders, MemoryBorrowed) {
    const LoaderCase& c = GetParam();
    ExactImage image(c.image);
    zolSound sound;
    EXPECT_EQ(sound.load(image.bytes.get(), image.size, 0), c.memoryResult);
    if (c.memoryResult == 0) expectLoaded(sound, c);
    else EXPECT_FALSE(sound.loaded());
}

TEST_P(WaveLoaders, MemoryCopied) {
    const LoaderCase& c = GetParam();
    zolSound sound;
    {
        ExactImage image(c.image);
        EXPECT_EQ(sound.load(image.bytes.get(), image.size, ZOL_LOAD_COPY), c.memoryResult);
    }
    // The image is gone: the copy must stand on its own.
    if (c.memoryResult == 0) expectLoaded(sound, c);
    else EXPECT_FALSE(sound.loaded());
}

TEST_P(WaveLoaders, File) {
    const LoaderCase& c = GetParam();
    const soundTest::TempFile file(c.name, c.image);
    zolSound sound;
    EXPECT_EQ(sound.load(file.c_str(), 0), c.fileResult);
    if (c.fileResult == 0) expectLoaded(sound, c);
    else EXPECT_FALSE(sound.loaded());
}

INSTANTIATE_TEST_SUITE_P(Images, WaveLoaders, ::testing::ValuesIn(loaderCases()),
                         [](const ::testing::TestParamInfo<LoaderCase>& info) { return info.param.name; });

TEST(MemoryLoader, BorrowsOrCopiesTheDataBody) {
    const Bytes image = pcmImage(1, 8, pattern(16));
    ExactImage borrowed(image);
    zolSound sound;
    ASSERT_EQ(sound.load(borrowed.bytes.get(), borrowed.size, 0), 0);
    EXPECT_EQ(zolTestAccess::sampleData(sound), borrowed.bytes.get() + 44);
    EXPECT_FALSE(zolTestAccess::ownsData(sound));

    ASSERT_EQ(sound.load(borrowed.bytes.get(), borrowed.size, ZOL_LOAD_COPY | 0x6), 0);
    EXPECT_NE(zolTestAccess::sampleData(sound), borrowed.bytes.get() + 44);
    EXPECT_TRUE(zolTestAccess::ownsData(sound));
}

TEST(MemoryLoader, NullImageIsOutOfMemory) {
    zolSound sound;
    EXPECT_EQ(sound.load(static_cast<void*>(nullptr), 100, 0), -10);
}

TEST(MemoryLoader, SizeBoundsTheImage) {
    // The buffer holds the whole data body, but the caller says the image ends before it.
    const Bytes image = pcmImage(1, 16, pattern(64));
    ExactImage whole(image);
    zolSound sound;
    EXPECT_EQ(sound.load(whole.bytes.get(), whole.size - 1, 0), -300);
    EXPECT_EQ(sound.load(whole.bytes.get(), 43, 0), -300); // the data header is cut
    EXPECT_EQ(sound.load(whole.bytes.get(), 0, 0), -300);
}

TEST(FileLoader, MissingFileIsNotFound) {
    zolSound sound;
    EXPECT_EQ(sound.load(soundTest::fixture("no_such_file.wav").c_str(), 0), -200);
    EXPECT_EQ(sound.load(static_cast<const wchar_t*>(nullptr), 0), -200);
}

TEST(FileLoader, Utf8PathsAreWidened) {
    const soundTest::TempFile file("caf\xC3\xA9", pcmImage(1, 8, pattern(5)));
    zolSound sound;
    ASSERT_EQ(sound.load(file.c_str(), 0), 0);
    EXPECT_EQ(sound.frames(), 5u);
    EXPECT_EQ(sound.load("/tmp/caf\xC3", 0), -200); // not UTF-8
    EXPECT_FALSE(sound.loaded());
}

TEST(FileLoader, WidePathLoadsOwnedData) {
    const soundTest::TempFile file("wide", pcmImage(2, 16, pattern(8)));
    const std::wstring wide(file.path.begin(), file.path.end());
    zolSound sound;
    ASSERT_EQ(sound.load(wide.c_str(), 0), 0);
    EXPECT_EQ(sound.frames(), 2u);
    EXPECT_TRUE(zolTestAccess::ownsData(sound));
}

} // namespace

TEST(FileFacts, TheGettersGiveWhatTheFileSaysAsLoaded) {
    // Read off the files with a chunk walk of their own (see fixtures/sound/README.md).
    struct Case {
        const char* file;
        unsigned int tag, fileBits, blockAlign, framesPerBlock;
        unsigned long long dataOffset;
        unsigned int dataSize, pairs;
    };
    const Case cases[] = {
        {"pcm16_stereo.wav", 1, 16, 4, 1, 44, 4412, 0},
        {"list_pad.wav", 1, 16, 2, 1, 68, 2206, 0}, // past an odd LIST chunk and its pad byte
        {"adpcm_ffmpeg_stereo.wav", 2, 4, 512, 500, 124, 4608, 7},
    };
    for (const Case& c : cases) {
        zolSound sound;
        ASSERT_EQ(ZOL_OK, sound.load(soundTest::fixture(c.file).c_str(), 0)) << c.file;
        EXPECT_EQ(c.tag, sound.formatTag()) << c.file;
        EXPECT_EQ(c.fileBits, sound.fileBits()) << c.file;
        EXPECT_EQ(c.blockAlign, sound.blockAlign()) << c.file;
        EXPECT_EQ(c.framesPerBlock, sound.framesPerBlock()) << c.file;
        EXPECT_EQ(c.dataOffset, sound.dataOffset()) << c.file;
        EXPECT_EQ(c.dataSize, sound.dataSize()) << c.file;
        EXPECT_EQ(c.pairs, sound.coefficientPairs()) << c.file;
    }
    zolSound adpcm;
    ASSERT_EQ(ZOL_OK, adpcm.load(soundTest::fixture("adpcm_ffmpeg_stereo.wav").c_str(), 0));
    const int expected[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (unsigned int i = 0; i < 7; ++i) {
        EXPECT_EQ(expected[i][0], adpcm.coefficient(i, 0)) << i;
        EXPECT_EQ(expected[i][1], adpcm.coefficient(i, 1)) << i;
    }
    EXPECT_EQ(0, adpcm.coefficient(7, 0));
    // A failed load leaves nothing of the last file.
    EXPECT_NE(ZOL_OK, adpcm.load(soundTest::fixture("no_such_file.wav").c_str(), 0));
    EXPECT_EQ(0u, adpcm.formatTag());
    EXPECT_EQ(0u, adpcm.dataSize());
}

// A malformed image says what is wrong with it, as a refused one does; the memory loader
// also judges the fmt fields that a file reads as zero.
TEST(FileFacts, MalformedImagesSayWhatIsWrong) {
    const Bytes body = pattern(64);
    const Bytes fmt = chunk("fmt ", pcmFormat(1, 22050, 16));
    const struct {
        const char* name;
        Bytes image;
        bool fromFile; // else from memory
        const char* reason;
    } cases[] = {
        {"DataBeforeFmt", image({chunk("data", body), fmt}), true, "data chunk before the fmt chunk"},
        {"DataPastTheEnd", image({fmt, chunkWithSize("data", 65, body)}), true, "data chunk cut short"},
        {"NoDataChunk", image({fmt, chunk("LIST", pattern(8))}), true, "no data chunk"},
        {"NoFmtChunk", image({chunk("LIST", pattern(8))}), false, "no fmt chunk"},
        {"EmptyDataChunk", pcmImage(1, 16, {}), true, "empty data chunk"},
        {"CutInsideFmtFields", truncated(pcmImage(1, 16, body), 30), false, "fmt chunk cut short"},
        {"ExtensibleCutBeforeItsGuid", truncated(image({chunk("fmt ", extensibleFormat(1, 16, 1))}), 56), false,
         "extensible fmt chunk cut short"},
        {"MsAdpcmBeforeCoefficients",
         image({chunk("fmt ", truncated(adpcmFormat(1, 22050, 8, 4), 20)), chunk("data", pattern(8))}), false,
         "fmt chunk too short for its encoding"},
    };
    for (const auto& c : cases) {
        zolSound sound;
        if (c.fromFile) {
            const soundTest::TempFile file(c.name, c.image);
            EXPECT_EQ(ZOL_ERROR_MALFORMED, sound.load(file.c_str(), 0)) << c.name;
        } else {
            ExactImage exact(c.image);
            EXPECT_EQ(ZOL_ERROR_MALFORMED, sound.load(exact.bytes.get(), exact.size, 0)) << c.name;
        }
        EXPECT_STREQ(c.reason, sound.refusal()) << c.name;
    }
}

TEST(FileFacts, RefusedFilesStillSayWhatTheyAreAndWhy) {
    struct Case {
        const char* file;
        int result;
        unsigned int tag, fileBits, channels, rate;
        const char* encoding;
        const char* refusal; // null: loaded
        unsigned int framesPerBlock;
    };
    const Case cases[] = {
        {"quad_sox.wav", ZOL_ERROR_UNSUPPORTED, 0xFFFE, 16, 4, 8000, "PCM", "more than two channels (no downmix)", 1},
        {"rf64_ffmpeg.wav", ZOL_ERROR_UNSUPPORTED, 0, 0, 0, 0, "unknown", "RF64 (64-bit sizes)", 0},
        {"rifx_sox.wav", ZOL_ERROR_UNSUPPORTED, 0, 0, 0, 0, "unknown", "RIFX (big-endian)", 0},
        {"float32_ffmpeg_mono_clipping.wav", ZOL_OK, 0xFFFE, 32, 1, 8000, "IEEE float", nullptr, 1},
        {"ima_sox_stereo.wav", ZOL_OK, 0x11, 4, 2, 11025, "IMA ADPCM", nullptr, 505},
        {"mulaw_ffmpeg_mono.wav", ZOL_OK, 7, 8, 1, 8000, "mu-law", nullptr, 1},
    };
    for (const Case& c : cases) {
        zolSound sound;
        ASSERT_EQ(c.result, sound.load(soundTest::fixture(c.file).c_str(), 0)) << c.file;
        EXPECT_EQ(c.tag, sound.formatTag()) << c.file;
        EXPECT_EQ(c.fileBits, sound.fileBits()) << c.file;
        EXPECT_EQ(c.channels, sound.fileChannels()) << c.file;
        EXPECT_EQ(c.rate, sound.fileRate()) << c.file;
        EXPECT_STREQ(c.encoding, sound.encodingName()) << c.file;
        EXPECT_EQ(c.framesPerBlock, sound.framesPerBlock()) << c.file;
        if (c.refusal) {
            EXPECT_STREQ(c.refusal, sound.refusal()) << c.file;
        } else {
            EXPECT_EQ(nullptr, sound.refusal()) << c.file;
        }
    }
    // A block layout the decoder cannot use is named too; the next load clears it.
    zolSound sound;
    const Bytes bad = image({chunk("fmt ", adpcmFormat(1, 22050, 8, 40)), chunk("data", pattern(16))});
    ExactImage exact(bad);
    EXPECT_EQ(ZOL_ERROR_UNSUPPORTED, sound.load(exact.bytes.get(), exact.size, 0));
    ASSERT_NE(nullptr, sound.refusal());
    EXPECT_EQ(ZOL_OK, sound.load(soundTest::fixture("pcm16_mono.wav").c_str(), 0));
    EXPECT_EQ(nullptr, sound.refusal());
}

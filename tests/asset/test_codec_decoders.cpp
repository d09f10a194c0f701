// The decoder seam that whole-file loading uses and streamed playback will: each codec's
// decoder gives the file's own rate, channel count (before any downmix) and exact length, and
// a seek to any frame lands there: the frames left to read are the length less the target.
// Vorbis, FLAC and Opus then read on exactly as a decode from the start does (Opus because the
// decoder pre-rolls 500 ms more than opusfile's own 80 ms, after which the decoder's state no
// longer differs from a continuous decode's in 16 bits), MP3 within 1 LSB.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

#include "asset/codec/zolDecoder.hpp"
#include "codecTestSupport.hpp"
#include "soundTestSupport.hpp"

using soundTest::fixture;
using soundTest::readBytes;

namespace {

struct SeamCase {
    const char* file;
    const char* reference;
    zolCodec codec;
    bool builtIn;
    unsigned int rate;
    unsigned int channels;
    int seekTolerance; // the largest difference from the reference after a seek
};

void PrintTo(const SeamCase& c, std::ostream* os) { *os << c.file; }

using codecTest::flacBuilt;
using codecTest::mp3Built;
using codecTest::opusBuilt;
using codecTest::vorbisBuilt;

class DecoderSeam : public ::testing::TestWithParam<SeamCase> {
protected:
    void SetUp() override {
        if (!GetParam().builtIn) GTEST_SKIP() << "codec not built in";
        image = readBytes(fixture(GetParam().file));
        const zolWave::Bytes bytes = readBytes(fixture(GetParam().reference));
        reference.resize(bytes.size() / 2);
        for (size_t i = 0; i < reference.size(); ++i)
            reference[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        const char* refusal = nullptr;
        ASSERT_EQ(zolOpenDecoder(GetParam().codec, image.data(), image.size(), &decoder, &refusal), 0);
        ASSERT_NE(decoder, nullptr);
    }

    // Reads to the end: the frames read, and the largest difference of the first 256 from
    // the reference at frame.
    uint64_t readOnFrom(uint64_t frame, int* worst) {
        const unsigned int channels = decoder->channels();
        std::vector<int16_t> got(size_t(256) * channels);
        uint64_t total = 0;
        *worst = 0;
        for (;;) {
            unsigned int read = 0;
            EXPECT_EQ(decoder->read(got.data(), 256, &read), 0);
            if (read == 0) return total;
            if (total == 0) {
                for (size_t i = 0; i < size_t(read) * channels; ++i)
                    *worst = std::max(*worst, abs(got[i] - reference[size_t(frame) * channels + i]));
            }
            total += read;
        }
    }

    zolWave::Bytes image;
    std::vector<int16_t> reference;
    std::unique_ptr<zolDecoder> decoder;
};

TEST_P(DecoderSeam, GivesTheFilesFormatAndLength) {
    EXPECT_EQ(decoder->rate(), GetParam().rate);
    EXPECT_EQ(decoder->channels(), GetParam().channels);
    EXPECT_EQ(decoder->length(), reference.size() / GetParam().channels);
}

TEST_P(DecoderSeam, SeeksToAnyFrame) {
    const uint64_t length = reference.size() / GetParam().channels;
    // Backwards as well as forwards, into the first block, mid-file and up to the last frame.
    for (const uint64_t target : {length / 2, uint64_t(1), uint64_t(0), length - 256, uint64_t(4321), length / 3,
                                  length - 1}) {
        ASSERT_EQ(decoder->seek(target), 0) << target;
        int worst = 0;
        EXPECT_EQ(readOnFrom(target, &worst), length - target) << "after a seek to frame " << target;
        EXPECT_LE(worst, GetParam().seekTolerance) << "after a seek to " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecoderSeam,
    ::testing::Values(
        SeamCase{"vorbis_stereo.ogg", "vorbis_stereo.oggdec.s16", zolCodec::vorbis, vorbisBuilt, 22050, 2, 0},
        SeamCase{"vorbis_surround.ogg", "vorbis_surround.oggdec.s16", zolCodec::vorbis, vorbisBuilt, 48000, 6, 0},
        SeamCase{"opus_stereo.opus", "opus_stereo.opusdec.s16", zolCodec::opus, opusBuilt, 48000, 2, 0},
        SeamCase{"flac_surround.flac", "flac_surround.flac.s16", zolCodec::flac, flacBuilt, 48000, 6, 0},
        SeamCase{"flac_mono.flac", "flac_mono.flac.s16", zolCodec::flac, flacBuilt, 44100, 1, 0},
        SeamCase{"mp3_mono.mp3", "mp3_mono.mpg123.s16", zolCodec::mp3, mp3Built, 44100, 1, 0},
        SeamCase{"mp3_stereo.mp3", "mp3_stereo.mpg123.s16", zolCodec::mp3, mp3Built, 22050, 2, 1}),
    [](const ::testing::TestParamInfo<SeamCase>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace

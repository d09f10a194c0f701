// Samples wider than 16 bits, and floats, narrow to 16 bits by rounding to nearest (half to
// even) with saturation; NaN is silence. Checked on single samples at the edges.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <limits>
#include <vector>

#include "soundTestSupport.hpp"

using namespace zolWave;
using soundTest::ExactImage;

namespace {

// A one-channel image of the given samples, each of bytesPerSample bytes.
std::vector<int> loadSamples(unsigned int tag, unsigned int bits, const Bytes& data) {
    const Bytes wave = image({chunk("fmt ", pcmFormat(1, 48000, bits, tag)), chunk("data", data)});
    ExactImage exact(wave);
    zolSound sound;
    EXPECT_EQ(sound.load(exact.bytes.get(), exact.size, 0), 0);
    const Bytes bytes = soundTest::samplesOf(sound);
    std::vector<int> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return out;
}

Bytes ints24(const std::vector<int32_t>& values) {
    Bytes out;
    for (int32_t v : values) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 3; ++i) out.push_back(static_cast<unsigned char>(u >> (8 * i)));
    }
    return out;
}

Bytes ints32(const std::vector<int64_t>& values) {
    Bytes out;
    for (int64_t v : values) put32(out, static_cast<uint32_t>(v));
    return out;
}

Bytes floats(const std::vector<float>& values) {
    Bytes out;
    for (float f : values) {
        uint32_t u;
        memcpy(&u, &f, sizeof u);
        put32(out, u);
    }
    return out;
}

Bytes doubles(const std::vector<double>& values) {
    Bytes out;
    for (double d : values) {
        uint64_t u;
        memcpy(&u, &d, sizeof u);
        put32(out, static_cast<uint32_t>(u));
        put32(out, static_cast<uint32_t>(u >> 32));
    }
    return out;
}

TEST(WideSamples, Integers24BitsRoundHalfToEvenAndSaturate) {
    // 0x80 is half a step: 0.5 rounds to 0, 1.5 to 2; just above half rounds up.
    EXPECT_EQ(loadSamples(1, 24, ints24({0, 0x7F, 0x80, 0x180, 0x81, -0x80, -0x81, 0x7FFFFF, 0x7FFF7F, -0x800000})),
              (std::vector<int>{0, 0, 0, 2, 1, 0, -1, 32767, 32767, -32768}));
}

TEST(WideSamples, Integers32BitsRoundHalfToEvenAndSaturate) {
    EXPECT_EQ(loadSamples(1, 32, ints32({0, 0x8000, 0x18000, 0x8001, 0x7FFFFFFF, -0x80000000LL, -0x8001, 0x12345678, 0x1234C000})),
              (std::vector<int>{0, 0, 2, 1, 32767, -32768, -1, 0x1234, 0x1235}));
}

TEST(WideSamples, FloatsClipAndSilenceNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float lsb = 1.0f / 32768;
    EXPECT_EQ(loadSamples(3, 32, floats({0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -7.0f, nan, inf, -inf, 0.5f * lsb,
                                         1.5f * lsb, -0.5f * lsb, 0.51f * lsb})),
              (std::vector<int>{0, 16384, -16384, 32767, -32768, 32767, -32768, 0, 32767, -32768, 0, 2, 0, 1}));
    const double nanD = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(loadSamples(3, 64, doubles({0.25, -1.0, 2.0, nanD, 2.5 / 32768, 1e300})),
              (std::vector<int>{8192, -32768, 32767, 0, 2, 32767}));
}

TEST(WideSamples, WholeFramesOnly) {
    // Stereo 24-bit: 6-byte frames, so 13 bytes hold two frames.
    const Bytes wave = image({chunk("fmt ", pcmFormat(2, 48000, 24)), chunk("data", pattern(13))});
    ExactImage exact(wave);
    zolSound sound;
    ASSERT_EQ(sound.load(exact.bytes.get(), exact.size, 0), 0);
    EXPECT_EQ(sound.frames(), 2u);
    EXPECT_EQ(sound.bits(), 16u);
    EXPECT_EQ(sound.channels(), 2u);
}

} // namespace

// Block geometry, silence and the device format of the waveform driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/zolWaveRing.hpp"
#include "zol.hpp"
#include "zolBlockLog.hpp"
#include "zolTestAccess.hpp"
#include "zolTestDevice.hpp"

namespace {

struct RingCase {
    unsigned int rate, format, channels, bufferFrames;
    unsigned int bufferCount, bufferBytes, totalBytes;
};

const unsigned int S16 = ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED;
const unsigned int U8 = ZOL_FORMAT_8BIT | ZOL_FORMAT_UNSIGNED;

// Speaker requests turned into frames as the speaker does (rate * ms / 1000).
const RingCase ringCases[] = {
    {22050, S16, 2, 3969, 6, 2648, 15888},   // 180 ms
    {44100, S16, 2, 7938, 6, 5296, 31776},   // 180 ms
    {22050, U8, 1, 3969, 6, 664, 3984},      // 180 ms
    {11025, U8, 1, 1984, 5, 336, 1680},      // 180 ms arrives as 179 ms
    {22050, S16, 2, 2205, 4, 2648, 10592},   // 100 ms
    {48000, S16, 2, 48000, 32, 5760, 184320}, // 1000 ms
    {22050, S16, 2, 0, 4, 2648, 10592},      // 0 ms: the smallest ring
    {22050, S16, 2, 3285, 4, 2648, 10592},   // 148 ms
    {22050, S16, 2, 21168, 32, 2648, 84736}, // 960 ms
    {22050, S16, 2, 44100, 32, 2648, 84736}, // 2000 ms: the same ring as 960 ms
    {8000, 0x03, 2, 1440, 6, 960, 5760},     // 0x03 is 16-bit output
    {7, U8, 1, 0, 4, 0, 0},                  // under one byte in 30 ms: empty blocks
    {11025, 0x01, 2, 1984, 5, 664, 3320},    // 661.5 bytes truncated, rounded up to whole frames
};

TEST(WaveRing, GeometryOfRequests) {
    for (const RingCase& c : ringCases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, format " << c.format << ", " << c.bufferFrames
                                        << " frames");
        const AudioSpec spec{c.rate, c.format, c.channels};
        const zolRingGeometry ring = zolComputeRingGeometry(spec, c.bufferFrames);
        EXPECT_EQ(ring.bufferCount, c.bufferCount);
        EXPECT_EQ(ring.bufferBytes, c.bufferBytes);
        EXPECT_EQ(ring.totalBytes, c.totalBytes);
        EXPECT_EQ(ring.bufferBytes % 8, 0u);
        EXPECT_EQ(ring.bufferBytes % ring.frameBytes, 0u);
    }
}

// Shorter blocks: the ring is the request in whole blocks of the asked length, 4 to 32.
TEST(WaveRing, GeometryWithShortBlocks) {
    struct ShortCase {
        unsigned int rate, format, channels, bufferFrames, blockMs;
        unsigned int bufferCount, bufferBytes;
    } cases[] = {
        {22050, S16, 2, 441, 5, 4, 448},     // 20 ms in 5 ms blocks: 441 bytes rounded up to 448
        {22050, S16, 2, 3969, 5, 32, 448},   // 180 ms would be 36 blocks
        {22050, S16, 2, 3969, 10, 18, 888},  // 180 ms in 10 ms blocks
        {44100, S16, 2, 1323, 2, 15, 352},   // 30 ms in 2 ms blocks
        {22050, S16, 2, 220, 2, 4, 176},     // 9 ms: the smallest ring, 4 blocks of 2 ms
        {8000, U8, 1, 1440, 29, 6, 232},     // 180 ms in 29 ms blocks
        {22050, S16, 2, 3969, 30, 6, 2648},  // 30 ms is the default ring
        {400, U8, 1, 0, 2, 4, 0},            // under one byte in 2 ms: empty blocks
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bufferFrames << " frames, " << c.blockMs << " ms");
        const zolRingGeometry ring = zolComputeRingGeometry(AudioSpec{c.rate, c.format, c.channels}, c.bufferFrames,
                                                            c.blockMs);
        EXPECT_EQ(ring.bufferCount, c.bufferCount);
        EXPECT_EQ(ring.bufferBytes, c.bufferBytes);
        EXPECT_EQ(ring.totalBytes, c.bufferCount * c.bufferBytes);
    }
    EXPECT_EQ(zolClampBlockMs(0), 2u);
    EXPECT_EQ(zolClampBlockMs(1), 2u);
    EXPECT_EQ(zolClampBlockMs(2), 2u);
    EXPECT_EQ(zolClampBlockMs(17), 17u);
    EXPECT_EQ(zolClampBlockMs(31), 30u);
    EXPECT_EQ(zolClampBlockMs(1000), 30u);
}

// The driver tells the block length and the ring it really uses.
TEST(WaveRing, DriverReportsTheRingInForce) {
    struct InForceCase {
        unsigned int blockMs, bufferFrames;
        unsigned int blockLength, bufferCount, bufferLength;
    } cases[] = {
        {30, 3969, 30, 6, 180}, // 6 x 662 frames
        {5, 441, 5, 4, 20},     // 4 x 112 frames
        {5, 0, 5, 4, 20},       // asked for nothing: the smallest ring
        {5, 3969, 5, 32, 162},  // asked for more than 32 blocks
        {0, 441, 2, 10, 19},    // below 2 ms: 2 ms blocks, 10 x 44 frames
        {45, 3969, 30, 6, 180}, // above 30 ms: 30 ms blocks
    };
    for (const InForceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blockMs << " ms blocks, " << c.bufferFrames << " frames");
        zolWinMM driver(zolTestDevice(), c.blockMs);
        zolBlockLog log;
        EXPECT_EQ(driver.blockLength(), c.blockLength);
        EXPECT_EQ(driver.bufferLength(), 0u);
        const AudioSpec spec{22050, S16, 2};
        ASSERT_EQ(driver.open(&spec, c.bufferFrames, &zolBlockLog::callback, &log), 0);
        EXPECT_EQ(zolTestAccess::bufferCount(driver), c.bufferCount);
        EXPECT_EQ(driver.bufferLength(), c.bufferLength);
        EXPECT_EQ(driver.close(), 0);
        EXPECT_EQ(driver.bufferLength(), 0u);
    }
    EXPECT_EQ(zolWinMM().blockLength(), 30u);
    EXPECT_EQ(zolWinMM("null").blockLength(), 30u);
}

TEST(WaveRing, DeviceFormat) {
    const zolPcmFormat stereo16 = zolWaveFormatOf(AudioSpec{22050, S16, 2});
    EXPECT_EQ(stereo16.channels, 2);
    EXPECT_EQ(stereo16.samplesPerSec, 22050u);
    EXPECT_EQ(stereo16.bitsPerSample, 16);
    EXPECT_EQ(stereo16.blockAlign, 4);
    EXPECT_EQ(stereo16.avgBytesPerSec, 88200u);

    const zolPcmFormat mono8 = zolWaveFormatOf(AudioSpec{11025, 0x30, 1});
    EXPECT_EQ(mono8.bitsPerSample, 8);
    EXPECT_EQ(mono8.blockAlign, 1);
    EXPECT_EQ(mono8.avgBytesPerSec, 11025u);
}

// The opened driver keeps the ring it computed, all of it silent until the first refill.
TEST(WaveRing, OpenLaysOutSilentRing) {
    struct SilenceCase {
        unsigned int format;
        unsigned char silence;
    } cases[] = {{S16, 0}, {0x03, 0}, {U8, 128}, {0x01, 128}, {0x30, 128}};
    for (const RingCase& c : {ringCases[0], ringCases[3], ringCases[5]}) {
        for (const SilenceCase& s : cases) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, format " << s.format);
            zolWinMM driver(zolTestDevice());
            zolBlockLog log;
            const AudioSpec spec{c.rate, s.format, c.channels};
            ASSERT_EQ(driver.open(&spec, c.bufferFrames, &zolBlockLog::callback, &log), 0);
            const zolRingGeometry ring = zolComputeRingGeometry(spec, c.bufferFrames);
            EXPECT_EQ(zolTestAccess::bufferCount(driver), c.bufferCount);
            EXPECT_EQ(zolTestAccess::bufferBytes(driver), ring.bufferBytes);
            EXPECT_EQ(zolTestAccess::totalBytes(driver), ring.totalBytes);
            const unsigned char* memory = zolTestAccess::bufferMemory(driver);
            EXPECT_TRUE(std::all_of(memory, memory + ring.totalBytes,
                                    [&](unsigned char b) { return b == s.silence; }));
            EXPECT_EQ(driver.close(), 0);
        }
    }
}

} // namespace

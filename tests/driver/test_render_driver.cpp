#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "zol.hpp"

namespace {
struct Calls {
    int count = 0;
    int lastBytes = -1;
};

void countingCallback(void* user, unsigned char* buffer, int bytes) {
    Calls* calls = static_cast<Calls*>(user);
    ++calls->count;
    calls->lastBytes = bytes;
    for (int i = 0; i < bytes; ++i) buffer[i] = static_cast<unsigned char>(i);
}

AudioSpec spec(unsigned int rate, unsigned int format, unsigned int channels) { return AudioSpec{rate, format, channels}; }
} // namespace

TEST(RenderDriver, OpenValidatesTheFormat) {
    struct Case { AudioSpec spec; int result; };
    const Case cases[] = {
        {spec(22050, 0x00, 2), -1}, {spec(22050, 0x11, 2), -1}, {spec(22050, 0x22, 2), -1},
        {spec(22050, 0x33, 2), -1}, {spec(22050, 0x12, 0), -1}, {spec(22050, 0x12, 3), -1},
        {spec(0, 0x12, 2), -1},     {spec(22050, 0x21, 1), 0},  {spec(22050, 0x12, 2), 0},
        {spec(8000, 0x01, 1), 0},   {spec(8000, 0x03, 2), 0},
    };
    Calls calls;
    for (const Case& c : cases) {
        zolRenderDriver driver;
        EXPECT_EQ(c.result, driver.open(&c.spec, 0, countingCallback, &calls)) << c.spec.format;
    }
    zolRenderDriver driver;
    const AudioSpec good = spec(22050, 0x12, 2);
    EXPECT_EQ(-1, driver.open(nullptr, 0, countingCallback, &calls));
    EXPECT_EQ(-1, driver.open(&good, 0, nullptr, &calls));
    EXPECT_EQ(-3, driver.close());
    EXPECT_EQ(0, driver.open(&good, 0, countingCallback, &calls));
    EXPECT_EQ(-2, driver.open(&good, 0, countingCallback, &calls));
    EXPECT_EQ(0, driver.close());
    EXPECT_EQ(-3, driver.close());
    EXPECT_EQ(0, calls.count);
}

TEST(RenderDriver, RenderRules) {
    Calls calls;
    zolRenderDriver driver;
    std::vector<unsigned char> block(16, 0xAB);
    EXPECT_EQ(-3, driver.render(block.data(), 16));
    EXPECT_EQ(0xAB, block[0]);

    struct Silence { unsigned int format; unsigned char byte; };
    for (const Silence& s : {Silence{0x12, 0}, Silence{0x21, 128}, Silence{0x03, 0}, Silence{0x01, 128}}) {
        const AudioSpec format = spec(22050, s.format, 2);
        ASSERT_EQ(0, driver.open(&format, 0, countingCallback, &calls));
        for (int bad : {-8, 7, 12}) {
            EXPECT_EQ(-1, driver.render(block.data(), bad));
            EXPECT_EQ(0xAB, block[0]);
        }
        // Suspended from open on: silence, and no callback before resume.
        EXPECT_EQ(1, driver.render(block.data(), 16));
        for (unsigned char b : block) EXPECT_EQ(s.byte, b);
        EXPECT_EQ(0, calls.count);
        driver.resume();
        driver.resume();
        EXPECT_EQ(0, driver.render(block.data(), 16));
        EXPECT_EQ(1, calls.count);
        EXPECT_EQ(16, calls.lastBytes);
        EXPECT_EQ(15, block[15]);
        driver.suspend();
        driver.suspend();
        EXPECT_EQ(1, driver.render(block.data(), 8));
        EXPECT_EQ(0, driver.render(block.data(), 0) == 1 ? 0 : 1);
        driver.resume();
        EXPECT_EQ(0, driver.render(block.data(), 8));
        EXPECT_EQ(2, calls.count);
        ASSERT_EQ(0, driver.close());
        std::fill(block.begin(), block.end(), 0xAB);
        calls = Calls();
    }
}

TEST(RenderDriver, TheLockKeepsRenderOut) {
    Calls calls;
    zolRenderDriver driver;
    const AudioSpec format = spec(22050, 0x12, 2);
    ASSERT_EQ(0, driver.open(&format, 0, countingCallback, &calls));
    driver.resume();
    std::atomic<bool> rendered(false);
    driver.enterCriticalSection();
    std::thread audio([&] {
        unsigned char block[8];
        driver.render(block, 8);
        rendered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(rendered.load());
    driver.leaveCriticalSection();
    audio.join();
    EXPECT_TRUE(rendered.load());
    EXPECT_EQ(1, calls.count);
    EXPECT_EQ(0, driver.close());
}

TEST(RenderDriver, DrivesASpeaker) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(0, speaker.open(&driver, 22050, 8, false, 0, 2));
    std::vector<unsigned char> block(64, 0);
    EXPECT_EQ(0, driver.render(block.data(), 64));
    for (unsigned char b : block) EXPECT_EQ(128, b);
    speaker.suspend();
    EXPECT_EQ(1, driver.render(block.data(), 64));
    EXPECT_EQ(0, speaker.close());
    EXPECT_EQ(-3, driver.render(block.data(), 64));
}

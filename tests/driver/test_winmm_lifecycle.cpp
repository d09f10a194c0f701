// The waveform driver's life on the time-keeping null device: results, when callbacks
// come, what they are given, and how suspend, resume and close meet the refill thread.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <string.h>

#include <chrono>
#include <thread>
#include <vector>

#include "zol.hpp"
#include "zolBlockLog.hpp"
#include "zolTestAccess.hpp"
#include "zolTestDevice.hpp"

namespace {

const AudioSpec stereo16{22050, ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED, 2};
const unsigned int frames180ms = 3969;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(WinMM, OpenResults) {
    zolBlockLog log;
    zolWinMM driver(zolTestDevice());
    EXPECT_STREQ(driver.refusal(), "");
    const struct {
        AudioSpec spec;
        const char* refusal;
    } bad[] = {
        {{22050, 0, 2}, "unsupported format: no sample format"},
        {{22050, 0x11, 2}, "unsupported format: signed 8 bits"},
        {{22050, 0x22, 2}, "unsupported format: unsigned 16 bits"},
        {{22050, 0x33, 2}, "unsupported format: signed 8 bits"},
        {{22050, 0x12, 0}, "unsupported format: no channel"},
        {{22050, 0x12, 3}, "unsupported format: more than 2 channels"},
        {{0, 0x12, 2}, "unsupported format: 0 Hz"},
        {{20, 0x21, 1}, "unsupported format: too few frames a second for a block"},
    };
    for (const auto& c : bad) {
        const AudioSpec& spec = c.spec;
        SCOPED_TRACE(testing::Message() << spec.rate << " Hz, format " << spec.format << ", " << spec.channels);
        EXPECT_EQ(driver.open(&spec, frames180ms, &zolBlockLog::callback, &log), -1);
        EXPECT_STREQ(driver.refusal(), c.refusal);
    }
    EXPECT_EQ(driver.open(nullptr, frames180ms, &zolBlockLog::callback, &log), -1);
    EXPECT_STREQ(driver.refusal(), "no format given");
    EXPECT_EQ(driver.open(&stereo16, frames180ms, nullptr, &log), -1);
    EXPECT_STREQ(driver.refusal(), "no callback given");
    EXPECT_EQ(driver.close(), -3);

    EXPECT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), 0);
    EXPECT_STREQ(driver.refusal(), "");
    EXPECT_EQ(driver.onNullDevice(), zolTestDevice() != nullptr); // Windows has no null device
    EXPECT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), -2);
    driver.resume();
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), -2);
    ASSERT_TRUE(log.waitFor(log.count() + 2)) << "a refused open disturbed the running driver";
    EXPECT_EQ(driver.close(), 0);
    EXPECT_EQ(driver.close(), -3);

    // A closed driver opens again, with the new format.
    const AudioSpec mono8{11025, ZOL_FORMAT_8BIT | ZOL_FORMAT_UNSIGNED, 1};
    EXPECT_EQ(driver.open(&mono8, 1984, &zolBlockLog::callback, &log), 0);
    EXPECT_EQ(zolTestAccess::bufferBytes(driver), 336u);
    EXPECT_EQ(driver.close(), 0);
}

// The same -1 as an invalid format, but the refusal names the device and what it said.
TEST(WinMM, UnknownDeviceIsRefused) {
    zolBlockLog log;
    zolWinMM driver("no-such-device-anywhere");
    EXPECT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), -1);
    EXPECT_NE(strstr(driver.refusal(), "no-such-device-anywhere"), nullptr) << driver.refusal();
    EXPECT_EQ(driver.close(), -3);
}

// The null device finishes blocks in real time while the thread is held: none of them
// may reach the callback before resume.
TEST(WinMM, NoCallbackBeforeResume) {
    zolBlockLog log;
    zolWinMM driver(zolTestDevice());
    ASSERT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), 0);
    pause(250);
    EXPECT_EQ(log.count(), 0u);
    driver.resume();
    EXPECT_TRUE(log.waitFor(1));
    EXPECT_EQ(driver.close(), 0);
}

// Every callback gets a whole block, and the blocks come round the ring in order.
TEST(WinMM, BlocksAreWholeAndTakenInRingOrder) {
    zolBlockLog log;
    zolWinMM driver(zolTestDevice());
    ASSERT_EQ(driver.open(&stereo16, 2205, &zolBlockLog::callback, &log), 0);
    driver.resume();
    const unsigned int count = zolTestAccess::bufferCount(driver);
    const unsigned int bytes = zolTestAccess::bufferBytes(driver);
    const unsigned char* memory = zolTestAccess::bufferMemory(driver);
    ASSERT_TRUE(log.waitFor(2 * count + 1));
    EXPECT_EQ(driver.close(), 0);
    for (size_t n = 0; n < log.blocks.size(); ++n) {
        EXPECT_EQ(log.blocks[n].address, memory + (n % count) * bytes) << "block " << n;
        EXPECT_EQ(log.blocks[n].bytes.size(), bytes) << "block " << n;
    }
}

TEST(WinMM, SuspendHoldsCallbacksAndResumeGoesOn) {
    zolBlockLog log;
    zolWinMM driver(zolTestDevice());
    ASSERT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), 0);
    driver.resume();
    ASSERT_TRUE(log.waitFor(2));

    driver.suspend();
    driver.suspend();
    const size_t held = log.count();
    pause(200);
    EXPECT_EQ(log.count(), held) << "a callback ran while suspended";

    driver.resume();
    ASSERT_TRUE(log.waitFor(held + 3));
    driver.resume();
    ASSERT_TRUE(log.waitFor(held + 6));

    // Suspend and resume again, twice over.
    for (int round = 0; round < 2; ++round) {
        driver.suspend();
        const size_t before = log.count();
        pause(100);
        EXPECT_EQ(log.count(), before);
        driver.resume();
        ASSERT_TRUE(log.waitFor(before + 2));
    }
    EXPECT_EQ(driver.close(), 0);
}

TEST(WinMM, CloseRightAfterOpenAndWhileSuspended) {
    zolBlockLog log;
    zolWinMM driver(zolTestDevice());
    ASSERT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), 0);
    EXPECT_EQ(driver.close(), 0);
    EXPECT_EQ(log.count(), 0u);

    ASSERT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), 0);
    driver.resume();
    ASSERT_TRUE(log.waitFor(2));
    driver.suspend();
    EXPECT_EQ(driver.close(), 0);
    const size_t closed = log.count();
    pause(100);
    EXPECT_EQ(log.count(), closed) << "a callback ran after close";

    // Lock, suspend and resume do nothing on a closed driver.
    driver.enterCriticalSection();
    driver.leaveCriticalSection();
    driver.suspend();
    driver.resume();
    EXPECT_EQ(log.count(), closed);
}

// Blocks that finished while a callback held the lock are all refilled before the
// thread sees the stop request; none is refilled once close has returned.
TEST(WinMM, CloseRefillsPendingBlocksFirst) {
    zolBlockLog log;
    zolWinMM driver(zolTestDevice());
    ASSERT_EQ(driver.open(&stereo16, 2205, &zolBlockLog::callback, &log), 0);
    const unsigned int count = zolTestAccess::bufferCount(driver);
    log.closeGate();
    driver.resume();
    // The first callback waits while the device plays out the other blocks of the ring.
    pause(400);
    int closeResult = 1;
    std::thread closer([&] { closeResult = driver.close(); });
    pause(50);
    log.openGate();
    closer.join();
    EXPECT_EQ(closeResult, 0);
    EXPECT_GE(log.count(), count) << "pending blocks were left unfilled";
    const size_t closed = log.count();
    pause(100);
    EXPECT_EQ(log.count(), closed);
}

// The null device knows when a block came too late: one that the refill thread held back
// past the end of the ring is one underrun; a suspend is a pause, not an underrun.
TEST(WinMM, LateBlocksAreCountedAsUnderruns) {
    zolBlockLog log;
    zolWinMM driver(zolTestDevice(), 5);
    EXPECT_EQ(driver.underruns(), 0u);
    ASSERT_EQ(driver.open(&stereo16, 441, &zolBlockLog::callback, &log), 0);
    ASSERT_EQ(driver.bufferLength(), 20u);
    driver.resume();
    ASSERT_TRUE(log.waitFor(8));

    driver.suspend();
    const unsigned int beforePause = driver.underruns();
    pause(60);
    driver.resume();
    ASSERT_TRUE(log.waitFor(log.count() + 8));
    EXPECT_EQ(driver.underruns(), beforePause) << "a suspend was counted as an underrun";

    log.closeGate();
    pause(80); // four times the ring
    log.openGate();
    ASSERT_TRUE(log.waitFor(log.count() + 8));
    EXPECT_GE(driver.underruns(), beforePause + 1);
    EXPECT_EQ(driver.close(), 0);
    EXPECT_EQ(driver.underruns(), 0u);
}

#ifndef _WIN32
// The refill thread's waits are file descriptors on Linux: a process that has run out of them
// gets -10 from open, not a crash, and the driver opens once some are free again.
TEST(WinMM, OpenWithoutFreeFileDescriptorsFails) {
    zolBlockLog log;
    zolWinMM driver("null");
    // A round first: the sanitizers check object types with the help of a descriptor once
    // per type, which must not be what fails below.
    ASSERT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), 0);
    driver.resume();
    ASSERT_TRUE(log.waitFor(2));
    ASSERT_EQ(driver.close(), 0);

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) taken.push_back(fd);
    const int starved = driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log);
    for (int fd : taken) ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(starved, -10);
    EXPECT_STREQ(driver.refusal(), "no memory or file descriptor left for the refill thread");
    EXPECT_EQ(driver.close(), -3);

    ASSERT_EQ(driver.open(&stereo16, frames180ms, &zolBlockLog::callback, &log), 0);
    driver.resume();
    EXPECT_TRUE(log.waitFor(log.count() + 2));
    EXPECT_EQ(driver.close(), 0);
}
#endif

} // namespace

// Device faults through the sink seam of the Linux wave device: a sink that takes blocks at
// a card's pace and, on command, reports underruns or fails for good.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/linux/zolSinkChoices.hpp"
#include "platform/linux/zolWaveSink.hpp"
#include "zol.hpp"
#include "zolBlockLog.hpp"
#include "zolPlaybackCheck.hpp"
#include "zolTapDriver.hpp"
#include "zolTestAccess.hpp"
#include "zolTestSound.hpp"

namespace {

const AudioSpec stereo16{22050, ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED, 2};

struct FaultControl {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<unsigned char>> played; // every block the sink took, in order
    unsigned int underrunsToReport = 0;
    bool failNext = false;
    bool failed = false;
    unsigned int blocksAfterFailure = 0;
    // A hang: the next call of hangIn (play or drop) does not return until released.
    enum class Call { none, play, drop } hangIn = Call::none;
    bool hanging = false;
    bool released = false;
    bool sinkFreed = false;

    // Called by the sink: stays in call while it is the hanging one.
    void hangIfAsked(Call call) {
        std::unique_lock<std::mutex> lock(mutex);
        if (hangIn != call) return;
        hangIn = Call::none;
        hanging = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        hanging = false;
    }

    template <class Ready>
    bool waitUntil(Ready ready) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), ready);
    }
};

class FaultSink : public zolWaveSink {
public:
    FaultSink(FaultControl& control, const zolPcmFormat& format)
        : control(control), bytesPerSecond(format.avgBytesPerSec) {}
    ~FaultSink() override {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.sinkFreed = true;
        control.changed.notify_all();
    }

    zolSinkResult play(const unsigned char* data, unsigned int bytes, bool) override {
        control.hangIfAsked(FaultControl::Call::play);
        {
            std::lock_guard<std::mutex> lock(control.mutex);
            if (control.failed) ++control.blocksAfterFailure;
            if (control.failNext) control.failed = true;
            if (control.failed) {
                control.changed.notify_all();
                return zolSinkResult::failed;
            }
        }
        takeAtCardPace(bytes);
        std::lock_guard<std::mutex> lock(control.mutex);
        control.played.emplace_back(data, data + bytes);
        control.changed.notify_all();
        if (control.underrunsToReport == 0) return zolSinkResult::played;
        --control.underrunsToReport;
        return zolSinkResult::underrun;
    }
    void pause(bool) override {}
    void drop() override { control.hangIfAsked(FaultControl::Call::drop); }

private:
    // A block is taken once the one before it has played; a late block starts a new run.
    void takeAtCardPace(unsigned int bytes) {
        const auto now = std::chrono::steady_clock::now();
        if (due < now) due = now;
        due += std::chrono::microseconds(1000000ull * bytes / bytesPerSecond);
        std::this_thread::sleep_until(due);
    }

    FaultControl& control;
    unsigned int bytesPerSecond;
    std::chrono::steady_clock::time_point due{};
};

zolWaveDevice* openFaultDevice(void* context, const zolDeviceRequest& request) {
    return zolOpenSinkDevice(request, new FaultSink(*static_cast<FaultControl*>(context), request.format));
}

// Where the "moving" device may play: its card (rank 0) or a stand-in (rank 1), each while
// present, and a descriptor the test sets when it brings one back.
struct MovingControl {
    FaultControl card, standIn;
    bool cardPresent = true, standInPresent = true; // under card.mutex
    int arrivals = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~MovingControl() { close(arrivals); }
    void arrive() {
        const uint64_t one = 1;
        EXPECT_EQ(write(arrivals, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    size_t played(FaultControl& sink) {
        std::lock_guard<std::mutex> lock(sink.mutex);
        return sink.played.size();
    }
};

class MovingChoices : public zolSinkChoices {
public:
    MovingChoices(MovingControl& control, const zolPcmFormat& format) : control(control), format(format) {}
    zolWaveSink* openAbove(unsigned int below, unsigned int* rank) override {
        bool card, standIn;
        {
            std::lock_guard<std::mutex> lock(control.card.mutex);
            card = control.cardPresent;
            standIn = control.standInPresent;
        }
        *rank = card ? 0 : 1;
        if ((card && below > 0) || (standIn && below > 1))
            return new FaultSink(card ? control.card : control.standIn, format);
        return nullptr;
    }
    int arrivals() const override { return control.arrivals; }
    bool takeArrivals() override {
        uint64_t count;
        while (read(control.arrivals, &count, sizeof count) > 0) {
        }
        return true;
    }

private:
    MovingControl& control;
    zolPcmFormat format;
};

zolWaveDevice* openMovingDevice(void* context, const zolDeviceRequest& request) {
    MovingControl& control = *static_cast<MovingControl*>(context);
    return zolOpenSinkDevice(request, new FaultSink(control.card, request.format),
                             new MovingChoices(control, request.format), 0);
}

// The threads of this process, as the kernel lists them.
unsigned int threadCount() {
    unsigned int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

class DeviceFaults : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(zolWaveDeviceRegister("fault", &openFaultDevice, &control)); }
    void TearDown() override { zolWaveDeviceRegister("fault", nullptr, nullptr); }

    // close() on its own thread, so that a hang fails the test instead of stopping the run.
    static void expectCloseReturns(zolDriver& driver) {
        std::promise<int> result;
        std::future<int> closed = result.get_future();
        std::thread closer([&driver](std::promise<int> done) { done.set_value(driver.close()); }, std::move(result));
        const bool returned = closed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        // Joined when it returned, so that no thread of one test is left when the next counts them.
        if (returned) closer.join();
        else closer.detach();
        ASSERT_TRUE(returned) << "close() hangs";
        EXPECT_EQ(closed.get(), 0);
    }

    FaultControl control;
};

// After underruns every block still goes out once, in the order mixed, and the driver
// counts each of them.
TEST_F(DeviceFaults, UnderrunsLoseNoBlockAndAreCounted) {
    zolBlockLog log;
    zolWinMM driver("fault", 5);
    ASSERT_EQ(driver.open(&stereo16, 441, &zolBlockLog::callback, &log), 0);
    const unsigned int ring = zolTestAccess::bufferCount(driver);
    driver.resume();
    ASSERT_TRUE(log.waitFor(6));
    EXPECT_EQ(driver.underruns(), 0u);
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.underrunsToReport = 3;
    }
    ASSERT_TRUE(control.waitUntil([&] { return control.underrunsToReport == 0; }));
    ASSERT_TRUE(log.waitFor(log.count() + 10));
    EXPECT_EQ(driver.underruns(), 3u);
    EXPECT_FALSE(driver.onNullDevice());
    expectCloseReturns(driver);

    std::lock_guard<std::mutex> lock(control.mutex);
    ASSERT_GE(control.played.size(), ring + 10);
    for (unsigned int n = 0; n < ring; ++n) EXPECT_TRUE(zolIsSilent(control.played[n], 0)) << "block " << n;
    for (size_t n = ring; n < control.played.size(); ++n)
        ASSERT_EQ(control.played[n], log.blocks[n - ring].bytes) << "played block " << n << " is not mixed block " << n - ring;
}

// A device that fails for good is replaced by the null device: the host sees it, the ring
// keeps turning, the failed sink gets nothing more, and close returns.
TEST_F(DeviceFaults, DeviceThatFailsForGoodGoesOnOnTheNullDevice) {
    zolBlockLog log;
    zolWinMM driver("fault");
    ASSERT_EQ(driver.open(&stereo16, 3969, &zolBlockLog::callback, &log), 0);
    EXPECT_FALSE(driver.onNullDevice());
    driver.resume();
    ASSERT_TRUE(log.waitFor(2));
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.failNext = true;
    }
    ASSERT_TRUE(control.waitUntil([&] { return control.failed; }));
    ASSERT_TRUE(log.waitFor(log.count() + 8)) << "the ring stopped turning";
    EXPECT_TRUE(driver.onNullDevice());
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        EXPECT_EQ(control.blocksAfterFailure, 0u);
    }
    expectCloseReturns(driver);

    // The same driver opens again on a working device.
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.failNext = control.failed = false;
    }
    ASSERT_EQ(driver.open(&stereo16, 3969, &zolBlockLog::callback, &log), 0);
    EXPECT_FALSE(driver.onNullDevice());
    expectCloseReturns(driver);
}

// After a failure the null device keeps the time in the refill thread's wait, as an opened
// null device does: the device's own thread ends.
TEST_F(DeviceFaults, AfterAFailureNoThreadOfTheDeviceIsLeft) {
    zolBlockLog log;
    // A sanitizer's runtime starts a thread of its own at the first thread made: make one first,
    // so that it is counted in before.
    std::thread([] {}).join();
    // Under emulation (qemu) a joined thread can stay in the task list for a moment: count the
    // fewest seen over a short while.
    unsigned int before = threadCount();
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        before = std::min(before, threadCount());
    }
    zolWinMM driver("fault", 5);
    ASSERT_EQ(driver.open(&stereo16, 441, &zolBlockLog::callback, &log), 0);
    EXPECT_EQ(threadCount(), before + 2) << "the refill thread and the device's";
    driver.resume();
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.failNext = true;
    }
    ASSERT_TRUE(control.waitUntil([&] { return control.failed; }));
    for (int i = 0; i < 500 && threadCount() > before + 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(threadCount(), before + 1) << "only the refill thread";
    EXPECT_TRUE(driver.onNullDevice());
    ASSERT_TRUE(log.waitFor(log.count() + 8)) << "the ring stopped turning";
    expectCloseReturns(driver);
}

// A device that fails while the driver is held: close still ends the thread.
TEST_F(DeviceFaults, FailureWhileSuspendedStillCloses) {
    zolBlockLog log;
    zolWinMM driver("fault", 5);
    ASSERT_EQ(driver.open(&stereo16, 441, &zolBlockLog::callback, &log), 0);
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.failNext = true;
    }
    ASSERT_TRUE(control.waitUntil([&] { return control.failed; }));
    // The device turns to the null device once the failed block is back from the sink.
    for (int i = 0; i < 500 && !driver.onNullDevice(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(driver.onNullDevice());
    expectCloseReturns(driver);
    EXPECT_EQ(log.count(), 0u);
}

// A device that hangs inside a call (a USB card gone in the middle of a write, a drop that
// never returns) costs close() no more than a bound: close returns, and the device's thread
// keeps the sink and what it touches until the call returns, then frees them. Run under the
// sanitizers, a freed block or driver touched by that thread is a report.
TEST_F(DeviceFaults, CloseReturnsWhileTheDeviceHangs) {
    struct Case {
        const char* name;
        FaultControl::Call call;
    } cases[] = {{"in a write", FaultControl::Call::play}, {"in the drop of close's reset", FaultControl::Call::drop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(control.mutex);
            control.hangIn = c.call;
            control.released = control.sinkFreed = false;
        }
        zolBlockLog log;
        zolWinMM driver("fault", 5);
        ASSERT_EQ(driver.open(&stereo16, 441, &zolBlockLog::callback, &log), 0);
        driver.resume();
        if (c.call == FaultControl::Call::play) ASSERT_TRUE(control.waitUntil([&] { return control.hanging; }));
        else ASSERT_TRUE(log.waitFor(4));

        const auto start = std::chrono::steady_clock::now();
        expectCloseReturns(driver);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(500)) << "the bound close keeps whatever the device does";
        {
            std::lock_guard<std::mutex> lock(control.mutex);
            EXPECT_TRUE(control.hanging);
            EXPECT_FALSE(control.sinkFreed) << "freed while its thread is inside it";
            control.released = true;
            control.changed.notify_all();
        }
        EXPECT_TRUE(control.waitUntil([&] { return control.sinkFreed; })) << "the returning thread frees the sink";
    }
}

// A reset that gives up on a hung device goes on on the null device: the ring keeps turning.
TEST_F(DeviceFaults, ResetOfAHungDeviceGoesOnOnTheNullDevice) {
    zolBlockLog log;
    zolWinMM driver("fault", 5);
    ASSERT_EQ(driver.open(&stereo16, 441, &zolBlockLog::callback, &log), 0);
    driver.resume();
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.hangIn = FaultControl::Call::play;
    }
    ASSERT_TRUE(control.waitUntil([&] { return control.hanging; }));
    zolWaveOutReset(zolTestAccess::device(driver));
    EXPECT_TRUE(driver.onNullDevice());
    ASSERT_TRUE(log.waitFor(log.count() + 8)) << "the ring stopped turning";
    expectCloseReturns(driver);
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.released = true;
        control.changed.notify_all();
    }
    EXPECT_TRUE(control.waitUntil([&] { return control.sinkFreed; }));
}

// A sound playing when the device fails plays to its end on the null device, mixed whole.
TEST_F(DeviceFaults, PlaybackGoesOnThroughAFailure) {
    zolTestTone tone(8000);
    zolWinMM device("fault");
    zolTapDriver tap(device);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&tap, 22050, 16, true, 0, 4), 0);
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_TRUE(tap.waitFor(3));
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.failNext = true;
    }
    ASSERT_TRUE(control.waitUntil([&] { return control.failed; }));
    ASSERT_TRUE(zolWaitForSoundsToEnd(speaker));
    EXPECT_TRUE(device.onNullDevice());
    speaker.close();

    const zolBlocks mixed = tap.blocks();
    ASSERT_FALSE(mixed.empty());
    zolExpectToneIn(mixed, zolRenderTone(tone, 22050, 16, true, static_cast<int>(mixed[0].size())), 0);
}

// A card that fails for good hands the output to the best choice that opens (a stand-in,
// as ALSA's default stands in for a card that was pulled), not to the null device; when the
// card appears again the output returns to it; with nothing left the null device plays, and
// a device that appears takes the output back from it. Each move is counted, the ring
// keeps turning, close returns.
TEST(DeviceMoves, FailedCardGoesToItsStandInAndComesBackWhenItAppears) {
    MovingControl control;
    ASSERT_TRUE(zolWaveDeviceRegister("moving", &openMovingDevice, &control));
    zolBlockLog log;
    zolWinMM driver("moving", 5);
    ASSERT_EQ(driver.open(&stereo16, 441, &zolBlockLog::callback, &log), 0);
    driver.resume();
    ASSERT_TRUE(control.card.waitUntil([&] { return control.card.played.size() >= 4; }));
    const auto failCard = [&](bool standInToo) {
        std::lock_guard<std::mutex> lock(control.card.mutex);
        control.card.failNext = true;
        control.cardPresent = false;
        control.standInPresent = !standInToo;
    };
    const auto cardBack = [&] {
        {
            std::lock_guard<std::mutex> lock(control.card.mutex);
            control.card.failNext = control.card.failed = false;
            control.cardPresent = true;
        }
        control.arrive();
    };

    failCard(false);
    ASSERT_TRUE(control.standIn.waitUntil([&] { return control.standIn.played.size() >= 4; }))
        << "the stand-in does not play";
    EXPECT_FALSE(driver.onNullDevice());
    EXPECT_EQ(zolWaveOutMoves(zolTestAccess::device(driver)), 1u);

    const size_t cardBlocks = control.played(control.card);
    cardBack();
    ASSERT_TRUE(control.card.waitUntil([&] { return control.card.played.size() >= cardBlocks + 4; }))
        << "the output did not return to the card";
    EXPECT_EQ(zolWaveOutMoves(zolTestAccess::device(driver)), 2u);
    const size_t standInBlocks = control.played(control.standIn);

    failCard(true);
    for (int i = 0; i < 500 && !driver.onNullDevice(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(driver.onNullDevice());
    EXPECT_EQ(zolWaveOutMoves(zolTestAccess::device(driver)), 3u);
    ASSERT_TRUE(log.waitFor(log.count() + 8)) << "the ring stopped turning on the null device";

    const size_t beforeReturn = control.played(control.card);
    cardBack();
    ASSERT_TRUE(control.card.waitUntil([&] { return control.card.played.size() >= beforeReturn + 4; }))
        << "the output did not leave the null device";
    EXPECT_FALSE(driver.onNullDevice());
    EXPECT_EQ(zolWaveOutMoves(zolTestAccess::device(driver)), 4u);
    EXPECT_EQ(control.played(control.standIn), standInBlocks) << "the stand-in played while it was gone";
    ASSERT_TRUE(log.waitFor(log.count() + 8));
    EXPECT_EQ(driver.close(), 0);
    zolWaveDeviceRegister("moving", nullptr, nullptr);
}

} // namespace

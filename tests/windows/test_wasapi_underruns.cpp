// WASAPI's underrun count under wine's engine: a stream that plays out while no block waits
// is one underrun however long it starves; a paused stream is none.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/windows/zolWindowsDevice.hpp"
#include "zolWasapiBlocks.hpp"

namespace {

struct Notices {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned int count = 0;

    static void proc(zolWaveDevice*, unsigned int message, void* instance) {
        if (message != ZOL_WOM_DONE) return;
        Notices* notices = static_cast<Notices*>(instance);
        std::lock_guard<std::mutex> lock(notices->mutex);
        ++notices->count;
        notices->changed.notify_all();
    }
    bool waitFor(unsigned int n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
    }
};

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Blocks of 100 ms, so that the stream (two blocks) outlasts the test's own delays on a
// loaded machine: only the gaps the test makes starve it.
TEST(WasapiDevice, AStarvingStreamIsOneUnderrunAndAPauseIsNone) {
    const zolPcmFormat format = {2, 22050, 22050 * 4, 4, 16};
    const unsigned int blockBytes = 2205 * 4;
    Notices notices;
    char refusal[200] = "";
    const zolDeviceRequest request = {format, blockBytes, &Notices::proc, &notices, refusal, sizeof refusal};
    zolWaveDevice* device = zolOpenWasapiDevice(nullptr, request);
    ASSERT_NE(device, nullptr) << refusal;
    zolWasapiBlocks blocks(blockBytes);
    const auto writeAll = [&] { blocks.writeAll(device); };

    writeAll();
    ASSERT_TRUE(notices.waitFor(4));
    sleepMs(500); // the stream plays out, and nothing follows
    const unsigned int starved = device->underruns();
    EXPECT_GE(starved, 1u) << "a stream that played out is not counted";
    sleepMs(300);
    EXPECT_EQ(device->underruns(), starved) << "one starving counted more than once";

    writeAll();
    ASSERT_TRUE(notices.waitFor(8));
    device->pause();
    sleepMs(50);
    const unsigned int paused = device->underruns();
    sleepMs(500);
    EXPECT_EQ(device->underruns(), paused) << "a paused stream counted as an underrun";

    device->restart(); // what the stream holds plays, then it starves again
    sleepMs(800);
    EXPECT_GE(device->underruns(), paused + 1) << "a second starving is not counted";

    device->reset();
    delete device;
}

} // namespace

// The idle pause on the null device, whose block starts are watched as a card would start
// them: after the silence no block starts, whatever makes the mix audible starts them again,
// and a sound started while idle is the first block heard.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/zolWaveDevice.hpp"
#include "zol.hpp"
#include "zolPlaybackCheck.hpp"
#include "zolTestAccess.hpp"
#include "zolTestSound.hpp"

namespace {

using std::chrono::milliseconds;

struct StartLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<unsigned char>> started; // every block, as it started

    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return started.size();
    }
    bool waitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= n; });
    }
    // True once no block has started for quiet; false when blocks still start after 10 s.
    bool waitUntilStopped(milliseconds quiet) {
        for (int i = 0; i < 100; ++i) {
            const size_t before = count();
            std::this_thread::sleep_for(quiet);
            if (count() == before) return true;
        }
        return false;
    }
};

class LogWatcher : public zolBlockWatcher {
public:
    explicit LogWatcher(StartLog& log) : log(log) {}
    void starts(const unsigned char* data, unsigned int bytes, std::chrono::steady_clock::time_point) override {
        std::lock_guard<std::mutex> lock(log.mutex);
        log.started.emplace_back(data, data + bytes);
        log.changed.notify_all();
    }

private:
    StartLog& log;
};

zolWaveDevice* openWatchedDevice(void* context, const zolDeviceRequest& request) {
    return zolOpenNullDevice(request, new LogWatcher(*static_cast<StartLog*>(context)));
}

class IdleSuspend : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(zolWaveDeviceRegister("watched", &openWatchedDevice, &log));
        speaker.bufferLength(20);
        speaker.idleSuspend(30);
        ASSERT_EQ(speaker.open(&device, 22050, 16, true, 1, 4), 0);
    }
    void TearDown() override {
        speaker.close();
        zolWaveDeviceRegister("watched", nullptr, nullptr);
    }

    StartLog log;
    zolWinMM device{"watched", 5};
    zolSpeaker speaker;
};

// Silence stops the output; each way of making the mix audible again starts it.
TEST_F(IdleSuspend, SilenceStopsTheOutputAndEachWakerStartsIt) {
    zolTestTone tone(2000);
    struct Case {
        const char* name;
        std::function<void()> wake;
    } cases[] = {
        {"a sound", [&] { ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0); }},
        {"a group fade", [&] { speaker.fadeSounds(10, 50); }},
        {"the idle pause turned off", [&] { speaker.idleSuspend(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(log.waitUntilStopped(milliseconds(150))) << "the output never stopped";
        const size_t stoppedAt = log.count();
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(log.count(), stoppedAt) << "a block started while idle";
        c.wake();
        EXPECT_TRUE(log.waitFor(stoppedAt + 8)) << "the output did not start again";
        speaker.idleSuspend(30);
    }
}

// Nothing queued before the pause plays after it: the first block started after the wake is
// the sound's first block, as mixed offline. The sound plays whole, and the output stops again.
TEST_F(IdleSuspend, ASoundStartedWhileIdleIsTheFirstBlockHeard) {
    zolTestTone tone(4000);
    const zolBlocks expected =
        zolRenderTone(tone, 22050, 16, true, static_cast<int>(zolTestAccess::bufferBytes(device)));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(log.waitUntilStopped(milliseconds(150)));
        const size_t stoppedAt = log.count();
        ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
        ASSERT_TRUE(zolWaitForSoundsToEnd(speaker));
        ASSERT_TRUE(log.waitFor(stoppedAt + expected.size()));
        std::lock_guard<std::mutex> lock(log.mutex);
        const zolBlocks heard(log.started.begin() + static_cast<long>(stoppedAt),
                              log.started.begin() + static_cast<long>(stoppedAt + expected.size()));
        EXPECT_EQ(heard, expected);
    }
}

// A paused channel still plays, once resumed: the output keeps going meanwhile.
TEST_F(IdleSuspend, APausedChannelKeepsTheOutputGoing) {
    zolTestTone tone(22050);
    ASSERT_TRUE(log.waitUntilStopped(milliseconds(150)));
    zolChannel* channel = speaker.channel(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL));
    ASSERT_NE(channel, nullptr);
    channel->pause();
    const size_t pausedAt = log.count();
    EXPECT_TRUE(log.waitFor(pausedAt + 60)) << "the output stopped under a paused channel";
    channel->stop();
}

} // namespace

// The render driver mixes every block its host asks for: the idle pause changes no byte.
TEST(IdleSuspendRender, ChangesNothingOnTheRenderDriver) {
    zolTestTone tone(3000);
    std::vector<unsigned char> rendered[2];
    for (unsigned int idleMs : {0u, 1u}) {
        zolRenderDriver render;
        zolSpeaker speaker;
        speaker.idleSuspend(idleMs);
        ASSERT_EQ(speaker.open(&render, 22050, 16, true, 0, 4), 0);
        std::vector<unsigned char> block(448);
        for (int n = 0; n < 200; ++n) {
            if (n == 150) {
                ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
            }
            render.render(block.data(), static_cast<int>(block.size()));
            rendered[idleMs].insert(rendered[idleMs].end(), block.begin(), block.end());
        }
        speaker.close();
    }
    EXPECT_EQ(rendered[0], rendered[1]);
    EXPECT_FALSE(zolIsSilent(rendered[1], 0));
}

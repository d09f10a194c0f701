// Waiting for ended playbacks: waitEvent wakes from the producer (the mixer, or a host's
// command), times out, and closing wakes every waiter; the readiness handle follows the queue;
// and with nobody waiting the producer never makes the wake's system call.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/zolReadiness.hpp"
#include "speaker/zolEventQueue.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolTestAccess.hpp"
#include "zolTestDevice.hpp"

unsigned long long zolTestAccess::eventSignals(const zolSpeaker& speaker) {
    return zolReadinessSetCount(speaker.state->events->readiness);
}

unsigned int zolTestAccess::eventWaiters(const zolSpeaker& speaker) { return speaker.state->events->waiters.load(); }

namespace {
using clock = std::chrono::steady_clock;

double msBetween(clock::time_point from, clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool handleReady(intptr_t handle) {
#ifdef _WIN32
    return WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0) == WAIT_OBJECT_0;
#else
    pollfd fd = {static_cast<int>(handle), POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
#endif
}

// Until count threads wait inside waitEvent, within a generous limit.
bool waitForWaiters(const zolSpeaker& speaker, unsigned int count) {
    for (int i = 0; i < 10000 && zolTestAccess::eventWaiters(speaker) < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return zolTestAccess::eventWaiters(speaker) >= count;
}

// A speaker with eight sound channels on the render driver: the thread that renders is the
// audio thread.
struct RenderWaits : ::testing::Test {
    zolRenderDriver driver;
    zolSpeaker speaker;
    unsigned char samples[2 * 64] = {};
    zolSound sound; // 64 frames

    void SetUp() override {
        ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 0, 8));
        zolTestAccess::setPcm(sound, samples, 64, false, false, 22050);
    }
    void render(unsigned int frames) {
        std::vector<unsigned char> block(4 * frames);
        ASSERT_EQ(0, driver.render(block.data(), static_cast<int>(block.size())));
    }
    // Starts the sound and gives its playback id.
    unsigned int start() {
        const int channel = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
        EXPECT_GE(channel, 0);
        return channel < 0 ? 0 : speaker.channel(channel)->playbackId();
    }
};

TEST_F(RenderWaits, AWaiterWakesWithinAMillisecondOfTheEndRendered) {
    // Each trial: a waiter sleeps, the audio thread renders the block the sound ends in. The
    // bound is 1 ms over the machine's own wake-up time for a plain condition variable, both
    // taken as medians, so a loaded machine moves both alike.
    const int trials = 15;
    std::vector<double> woke, reference;
    for (int trial = 0; trial < trials; ++trial) {
        const unsigned int id = start();
        render(32);
        bool found = false;
        zolEvent event{};
        clock::time_point wokeAt;
        std::thread waiter([&] {
            found = speaker.waitEvent(event, 20000);
            wokeAt = clock::now();
        });
        ASSERT_TRUE(waitForWaiters(speaker, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // asleep by now, most likely
        render(64);
        const clock::time_point rendered = clock::now();
        waiter.join();
        ASSERT_TRUE(found) << "timed out";
        EXPECT_EQ(id, event.playbackId);
        EXPECT_EQ(ZOL_EVENT_REACHED_END, event.reason);
        woke.push_back(std::max(0.0, msBetween(rendered, wokeAt)));

        std::mutex mutex;
        std::condition_variable signal;
        bool set = false, waiting = false;
        clock::time_point referenceAt;
        std::thread plain([&] {
            std::unique_lock<std::mutex> lock(mutex);
            waiting = true;
            signal.notify_all();
            signal.wait(lock, [&] { return set; });
            referenceAt = clock::now();
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            signal.wait(lock, [&] { return waiting; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        clock::time_point notified;
        {
            std::lock_guard<std::mutex> lock(mutex);
            set = true;
            notified = clock::now();
        }
        signal.notify_all();
        plain.join();
        reference.push_back(std::max(0.0, msBetween(notified, referenceAt)));
    }
    const double bound = 1.0 + median(reference);
    EXPECT_LE(median(woke), bound) << "reference wake-up " << median(reference) << " ms";
    RecordProperty("wake_median_us", static_cast<int>(1000 * median(woke)));
    RecordProperty("reference_median_us", static_cast<int>(1000 * median(reference)));
}

TEST_F(RenderWaits, TimesOutWithoutAnEventAndReturnsAtOnceWithOne) {
    const unsigned int timeouts[] = {0, 30};
    for (unsigned int timeoutMs : timeouts) {
        SCOPED_TRACE(timeoutMs);
        zolEvent event;
        const clock::time_point before = clock::now();
        EXPECT_FALSE(speaker.waitEvent(event, timeoutMs));
        const double waited = msBetween(before, clock::now());
        EXPECT_GE(waited, static_cast<double>(timeoutMs));
        EXPECT_LT(waited, timeoutMs + 5000.0);
    }
    // A host's command is a producer too: the event waits already, no sleep.
    const unsigned int id = start();
    speaker.stopSounds();
    zolEvent event;
    const clock::time_point before = clock::now();
    ASSERT_TRUE(speaker.waitEvent(event, 20000));
    EXPECT_LT(msBetween(before, clock::now()), 5000.0);
    EXPECT_EQ(id, event.playbackId);
    EXPECT_EQ(ZOL_EVENT_GROUP_STOPPED, event.reason);
}

TEST_F(RenderWaits, CloseWakesEveryWaiter) {
    const unsigned int count = 4;
    std::atomic<unsigned int> woken{0};
    std::atomic<bool> foundAny{false};
    std::vector<std::thread> waiters;
    const clock::time_point before = clock::now();
    for (unsigned int i = 0; i < count; ++i)
        waiters.emplace_back([&] {
            zolEvent event;
            if (speaker.waitEvent(event, 60000)) foundAny = true;
            ++woken;
        });
    ASSERT_TRUE(waitForWaiters(speaker, count));
    EXPECT_EQ(0, speaker.close());
    // close() returns once every waiter has left.
    EXPECT_EQ(count, woken.load());
    for (std::thread& t : waiters) t.join();
    EXPECT_FALSE(foundAny);
    EXPECT_LT(msBetween(before, clock::now()), 30000.0) << "woken by the timeout, not by close";
    EXPECT_EQ(0u, zolTestAccess::eventWaiters(speaker));

    zolEvent event;
    EXPECT_FALSE(speaker.waitEvent(event, 60000)); // closed: at once
    zolSpeaker never;
    EXPECT_FALSE(never.waitEvent(event, 60000));
}

TEST_F(RenderWaits, SeveralWaitersShareTheEventsEachOnce) {
    const unsigned int threads = 4, rounds = 6;
    std::mutex mutex;
    std::vector<unsigned int> received;
    std::atomic<bool> closing{false}, earlyFalse{false};
    std::vector<std::thread> waiters;
    for (unsigned int i = 0; i < threads; ++i)
        waiters.emplace_back([&] {
            zolEvent event;
            for (;;) {
                if (!speaker.waitEvent(event, 60000)) {
                    if (!closing) earlyFalse = true;
                    return;
                }
                std::lock_guard<std::mutex> lock(mutex);
                received.push_back(event.playbackId);
            }
        });
    ASSERT_TRUE(waitForWaiters(speaker, threads));
    std::set<unsigned int> played;
    for (unsigned int round = 0; round < rounds; ++round) {
        for (unsigned int channel = 0; channel < 8; ++channel) played.insert(start());
        render(48);
        render(48); // every sound ends in this block
    }
    const unsigned int total = rounds * 8;
    for (int i = 0; i < 10000; ++i) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (received.size() >= total) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closing = true;
    speaker.close();
    for (std::thread& t : waiters) t.join();
    EXPECT_FALSE(earlyFalse);
    ASSERT_EQ(total, received.size());
    EXPECT_EQ(played, std::set<unsigned int>(received.begin(), received.end()));
}

TEST(EventWaitSignals, NoWakeCallOnTheAudioThreadWhileNobodyWaits) {
    // The only system call the event path has is setting the readiness flag; count it over
    // 40 ends rendered on this thread, the audio thread.
    enum Listener { nobody, waiter, handle };
    const struct {
        const char* what;
        Listener listener;
        bool signals;
    } cases[] = {{"nobody, the host drains with nextEvent", nobody, false},
                 {"a thread in waitEvent", waiter, true},
                 {"the host asked for the handle", handle, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zolRenderDriver driver;
        zolSpeaker speaker;
        ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 0, 4));
        unsigned char samples[2 * 64] = {};
        zolSound sound;
        zolTestAccess::setPcm(sound, samples, 64, false, false, 22050);
        std::atomic<unsigned int> taken{0};
        std::thread listener;
        if (c.listener == waiter) {
            listener = std::thread([&] {
                zolEvent event;
                while (speaker.waitEvent(event, 60000)) ++taken;
            });
            ASSERT_TRUE(waitForWaiters(speaker, 1));
        }
        if (c.listener == handle) speaker.eventHandle();
        const unsigned long long before = zolTestAccess::eventSignals(speaker);
        std::vector<unsigned char> block(4 * 80);
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < 4; ++i) ASSERT_GE(speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL), 0);
            ASSERT_EQ(0, driver.render(block.data(), static_cast<int>(block.size())));
            zolEvent event;
            if (c.listener != waiter)
                while (speaker.nextEvent(event)) ++taken;
            for (int i = 0; i < 10000 && taken < 4u * (round + 1); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const unsigned long long signals = zolTestAccess::eventSignals(speaker) - before;
        EXPECT_EQ(40u, taken.load());
        speaker.close();
        if (listener.joinable()) listener.join();
        if (c.signals)
            EXPECT_GT(signals, 0u);
        else
            EXPECT_EQ(0u, signals);
    }
}

TEST_F(RenderWaits, TheHandleIsReadyWhileEventsWait) {
    // Events from before the host asked count too.
    start();
    speaker.stopSounds();
    const intptr_t handle = speaker.eventHandle();
    ASSERT_NE(-1, handle);
    EXPECT_TRUE(handleReady(handle));
    zolEvent event;
    ASSERT_TRUE(speaker.nextEvent(event));
    EXPECT_FALSE(speaker.nextEvent(event)); // finds none left: resets it
    EXPECT_FALSE(handleReady(handle));

    // An end the audio thread mixes; two events, one drain.
    start();
    start();
    render(32);
    EXPECT_FALSE(handleReady(handle));
    render(64);
    EXPECT_TRUE(handleReady(handle));
    ASSERT_TRUE(speaker.nextEvent(event));
    EXPECT_TRUE(handleReady(handle)); // one more waits
    ASSERT_TRUE(speaker.waitEvent(event, 0));
    EXPECT_FALSE(speaker.waitEvent(event, 0));
    EXPECT_FALSE(handleReady(handle));

    // Closed, it is not left ready (a host's loop would spin); the same handle after reopening.
    start();
    speaker.stopSounds();
    speaker.close();
    EXPECT_FALSE(handleReady(handle));
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 0, 8));
    EXPECT_EQ(handle, speaker.eventHandle());
    start();
    speaker.stopSounds();
    EXPECT_TRUE(handleReady(handle));
}

// The refill thread of the device is the producer: the waiter wakes before the next block.
class TimedTap : public zolDriver {
public:
    TimedTap(zolDriver& inner, zolSpeaker& speaker) : inner(inner), speaker(speaker) {}
    int open(const AudioSpec* spec, unsigned int frames, AudioCallback cb, void* user) override {
        callback = cb;
        userData = user;
        return inner.open(spec, frames, &TimedTap::tap, this);
    }
    int close() override { return inner.close(); }
    void enterCriticalSection() override { inner.enterCriticalSection(); }
    void leaveCriticalSection() override { inner.leaveCriticalSection(); }
    void suspend() override { inner.suspend(); }
    void resume() override { inner.resume(); }

    // When the block after which the count-th playback had ended was mixed (noted once the
    // callback is over, so it may come after the waiter woke); a time far back if never.
    clock::time_point endMixedAt(unsigned int count) {
        std::unique_lock<std::mutex> lock(mutex);
        noted.wait_for(lock, std::chrono::seconds(10), [&] { return ends.size() >= count; });
        return ends.size() >= count ? ends[count - 1] : clock::time_point();
    }

private:
    static void tap(void* user, unsigned char* buffer, int byteCount) {
        TimedTap* self = static_cast<TimedTap*>(user);
        self->callback(self->userData, buffer, byteCount);
        const clock::time_point now = clock::now();
        std::lock_guard<std::mutex> lock(self->mutex);
        if (self->speaker.playingChannelSounds() > 0) {
            self->playedSince = true;
        } else if (self->playedSince) {
            self->ends.push_back(now);
            self->playedSince = false;
            self->noted.notify_all();
        }
    }

    zolDriver& inner;
    zolSpeaker& speaker;
    AudioCallback callback = nullptr;
    void* userData = nullptr;
    std::mutex mutex;
    std::condition_variable noted;
    bool playedSince = false;
    std::vector<clock::time_point> ends;
};

TEST(DeviceWaits, AWaiterWakesWithinOneBlockOfTheEndMixed) {
    zolWinMM device(zolTestDevice());
    zolSpeaker speaker;
    TimedTap tap(device, speaker);
    ASSERT_EQ(0, speaker.open(&tap, 22050, 16, true, 0, 4));
    const double blockMs = 1000.0 * zolTestAccess::bufferBytes(device) / zolTestAccess::frameBytes(device) / 22050;
    std::vector<unsigned char> samples(2 * 2205);
    zolSound sound; // 100 ms
    zolTestAccess::setPcm(sound, samples.data(), 2205, false, false, 22050);
    for (unsigned int trial = 1; trial <= 3; ++trial) {
        const int channel = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
        ASSERT_GE(channel, 0);
        const unsigned int id = speaker.channel(channel)->playbackId();
        zolEvent event;
        ASSERT_TRUE(speaker.waitEvent(event, 20000));
        const clock::time_point woke = clock::now();
        EXPECT_EQ(id, event.playbackId);
        EXPECT_EQ(ZOL_EVENT_REACHED_END, event.reason);
        EXPECT_LT(msBetween(tap.endMixedAt(trial), woke), blockMs) << "block of " << blockMs << " ms";
    }
    speaker.close();
}

} // namespace

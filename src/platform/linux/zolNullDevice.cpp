#include <poll.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>

#include "platform/linux/zolEventDescriptor.hpp"
#include "platform/linux/zolThreadHold.hpp"
#include "platform/linux/zolWaveDevice.hpp"

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration blockDuration(unsigned int bytes, unsigned int bytesPerSecond) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(static_cast<long long>(bytes) * 1000000000LL / bytesPerSecond));
}

// Sleeps until the deadline (none: null) or until one of fds is readable; false on a
// signal or when the time is up.
bool sleepUntil(pollfd* fds, nfds_t count, const Clock::time_point* deadline) {
    timespec timeout;
    if (deadline) {
        const long long left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now()).count();
        if (left <= 0) return false;
        timeout.tv_sec = static_cast<time_t>(left / 1000000000LL);
        timeout.tv_nsec = static_cast<long>(left % 1000000000LL);
    }
    return ppoll(fds, count, deadline ? &timeout : nullptr, nullptr) > 0;
}

// Plays nothing but keeps a card's time on the monotonic clock, with no thread of its own:
// its blocks play back to back, and the refill thread's wait, which sleeps until the playing
// block's end, moves the clock on (one wake-up a block). Everything but the underrun count
// is under the mutex.
class zolNullDevice : public zolWaveDevice {
public:
    zolNullDevice(const zolDeviceRequest& request, zolBlockWatcher* watcher, zolEvent* restarted)
        : watcher(watcher), proc(request.proc), instance(request.instance),
          bytesPerSecond(request.format.avgBytesPerSec), restarted(restarted) {}

    ~zolNullDevice() override {
        zolEventClose(restarted);
        delete watcher;
    }

    // A block written to a device that is playing nothing starts now.
    void write(zolWaveBlock* block) override {
        std::lock_guard<std::mutex> lock(mutex);
        block->next = nullptr;
        if (tail) tail->next = block;
        else head = block;
        tail = block;
        const Clock::time_point now = Clock::now();
        advanceClock(now);
        startIfIdle(now);
    }

    // The playing block runs to its end; a restart starts a new run, which is no underrun.
    void pause(bool pausing) override {
        std::lock_guard<std::mutex> lock(mutex);
        const Clock::time_point now = Clock::now();
        advanceClock(now);
        if (pausing == paused) return;
        paused = pausing;
        ranDry = false;
        if (paused || playing || !head) return;
        startNext(now);
        zolEventSet(restarted);
    }

    // The finished blocks, the playing one and the queue go back; notices name no block.
    void reset() override {
        unsigned int handedBack;
        {
            std::lock_guard<std::mutex> lock(mutex);
            handedBack = finishedUnclaimed + (playing ? 1u : 0u);
            for (zolWaveBlock* block = head; block; ++handedBack) {
                zolWaveBlock* next = block->next;
                block->next = nullptr;
                block = next;
            }
            head = tail = playing = nullptr;
            finishedUnclaimed = 0;
            ranDry = false;
        }
        for (; handedBack > 0; --handedBack) proc(this, ZOL_WOM_DONE, instance);
    }

    // One sleep a block: until the playing block's end, the stop, a restart that started a
    // block, or a block a reset handed back. The device counts on the semaphore only those
    // (a reset of the refill thread's own, which stops the output while it is idle).
    bool waitForDone(zolSemaphore* doneSemaphore, zolEvent* stopEvent) override {
        zolWaitWhileHeld();
        for (;;) {
            if (claimFinished()) return true;
            bool timed;
            Clock::time_point ends;
            {
                std::lock_guard<std::mutex> lock(mutex);
                timed = playing != nullptr;
                ends = playingEnds;
            }
            pollfd fds[3] = {{zolEventDescriptor(stopEvent), POLLIN, 0},
                             {zolEventDescriptor(restarted), POLLIN, 0},
                             {zolSemaphoreDescriptor(doneSemaphore), POLLIN, 0}};
            if (!sleepUntil(fds, 3, timed ? &ends : nullptr)) continue;
            if (fds[1].revents & POLLIN) zolEventTryTake(restarted);
            if ((fds[2].revents & POLLIN) && zolSemaphoreTryTake(doneSemaphore)) return true;
            if (fds[0].revents & POLLIN) {
                if (claimFinished() || zolSemaphoreTryTake(doneSemaphore)) return true;
                if (zolEventTryTake(stopEvent)) return false;
            }
        }
    }

    bool silent() const override { return true; }
    void name(char* out, unsigned int size) const override { zolCopyName(out, size, "null"); }
    unsigned int underruns() const override { return underrunCount.load(); }

private:
    // A block starts at `at`; once its time is up the next queued one starts where it ended,
    // as on a card.
    void startNext(Clock::time_point at) {
        zolWaveBlock* block = head;
        head = block->next;
        if (!head) tail = nullptr;
        block->next = nullptr;
        playing = block;
        playingEnds = at + blockDuration(block->length, bytesPerSecond);
        if (watcher) watcher->starts(block->data, block->length, at);
    }

    // Finishes every block whose time is up by now. A wait that wakes late finds all of them
    // finished; one that wakes later than the queue lasted finds the output ran dry.
    void advanceClock(Clock::time_point now) {
        while (playing && playingEnds <= now) {
            playing = nullptr;
            ++finishedUnclaimed;
            if (paused) return;
            if (head) startNext(playingEnds);
            else ranDry = true;
        }
    }

    // After a dry run the block that starts the output again is late.
    void startIfIdle(Clock::time_point now) {
        if (playing || paused || !head) return;
        if (ranDry) underrunCount.fetch_add(1);
        ranDry = false;
        startNext(now);
    }

    // Takes the notice of a block the clock has finished by now; false when none has finished.
    bool claimFinished() {
        std::lock_guard<std::mutex> lock(mutex);
        advanceClock(Clock::now());
        if (finishedUnclaimed == 0) return false;
        --finishedUnclaimed;
        return true;
    }

    zolBlockWatcher* watcher;
    zolWaveOutProc proc;
    void* instance;
    unsigned int bytesPerSecond;
    zolEvent* restarted; // wakes the wait when a restart starts a block
    std::atomic<unsigned int> underrunCount{0};

    std::mutex mutex;
    zolWaveBlock* head = nullptr;
    zolWaveBlock* tail = nullptr;
    bool paused = false;
    zolWaveBlock* playing = nullptr; // the block whose time is running
    Clock::time_point playingEnds{};
    unsigned int finishedUnclaimed = 0; // finished blocks whose notice the wait has not taken
    bool ranDry = false;                // the queue ran out while playing: the next block is late
};

} // namespace

zolWaveDevice* zolOpenNullDevice(const zolDeviceRequest& request, zolBlockWatcher* watcher) {
    zolEvent* restarted = zolEventCreate();
    zolWaveDevice* device = restarted ? new (std::nothrow) zolNullDevice(request, watcher, restarted) : nullptr;
    if (device) return device;
    zolEventClose(restarted);
    delete watcher;
    zolRefuse(request, "the null device found no file descriptor or memory left for its clock");
    return nullptr;
}

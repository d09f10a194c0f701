#include "platform/zolWaveOut.hpp"

#include <poll.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/linux/zolDeviceChoice.hpp"
#include "platform/linux/zolEventDescriptor.hpp"
#include "platform/linux/zolThreadHold.hpp"
#include "platform/linux/zolWaveSink.hpp"

using zolClock = std::chrono::steady_clock;

// The device: a queue of written blocks that its own thread hands to the sink one after
// the other. A block is finished once the sink has taken it; the done notice follows.
// A sink that fails for good is replaced by the null device, so the ring keeps turning.
//
// A sink that only keeps time needs no thread: the device plays its blocks back to back on
// the monotonic clock, and the refill thread's wait, which sleeps until the playing block's
// end, moves that clock on (one wake-up a block instead of two).
struct zolWaveDevice {
    zolWaveSink* sink = nullptr;
    zolWaveSink* failedSink = nullptr;
    zolWaveSink* fallback = nullptr; // made at open, so a failure needs no allocation
    std::atomic<bool> silent{false};
    std::atomic<unsigned int> underruns{0};
    zolWaveOutProc proc = nullptr;
    void* instance = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable resetDone;
    zolWaveBlock* head = nullptr;
    zolWaveBlock* tail = nullptr;
    bool paused = false;
    bool sinkPaused = false;
    bool resetRequested = false;
    bool closing = false;
    std::thread worker;

    // Kept by the refill thread's wait instead of a thread of the device's own:
    bool clockInWaiter = false;
    unsigned int bytesPerSecond = 0;
    zolEvent* restarted = nullptr;      // wakes the wait when a restart starts a block
    zolWaveBlock* playing = nullptr;    // the block whose time is running
    zolClock::time_point playingEnds{};
    unsigned int finishedUnclaimed = 0; // finished blocks whose notice the wait has not taken
    bool ranDry = false;                // the queue ran out while playing: the next block is late
};

void zolWaveBlockReset(zolWaveBlock* block, unsigned char* data, unsigned int length) {
    *block = zolWaveBlock();
    block->data = data;
    block->length = length;
}

unsigned char* zolWaveBlockData(const zolWaveBlock* block) { return block->data; }

unsigned int zolWaveBlockLength(const zolWaveBlock* block) { return block->length; }

// Notices go out without the device's mutex: the receiver may write the next block at once.
static void reportDone(zolWaveDevice* device, zolWaveBlock* block) {
    while (block) {
        zolWaveBlock* next = block->next;
        block->next = nullptr;
        device->proc(device, ZOL_WOM_DONE, device->instance);
        block = next;
    }
}

// The block goes out through the sink; if the sink is gone for good, through the null device.
static void playBlock(zolWaveDevice* device, const zolWaveBlock* block, bool afterWait) {
    const zolSinkResult result = device->sink->play(block->data, block->length, afterWait);
    if (result == zolSinkResult::underrun) device->underruns.fetch_add(1);
    if (result != zolSinkResult::failed || !device->fallback) return;
    device->failedSink = device->sink;
    device->sink = device->fallback;
    device->fallback = nullptr;
    device->silent.store(true);
    device->sink->play(block->data, block->length, false);
}

static void runDevice(zolWaveDevice* device) {
    std::unique_lock<std::mutex> lock(device->mutex);
    bool afterWait = false;
    for (;;) {
        // Playing, and nothing to play: whatever comes next comes after a wait.
        if (!device->paused && !device->sinkPaused && !device->head) afterWait = true;
        device->wake.wait(lock, [device] {
            return device->closing || device->resetRequested || device->paused != device->sinkPaused ||
                   (!device->paused && device->head);
        });
        if (device->resetRequested) {
            zolWaveBlock* handedBack = device->head;
            device->head = device->tail = nullptr;
            lock.unlock();
            device->sink->drop();
            afterWait = false;
            reportDone(device, handedBack);
            lock.lock();
            device->resetRequested = false;
            device->resetDone.notify_all();
            continue;
        }
        if (device->closing) return;
        if (device->paused != device->sinkPaused) {
            device->sinkPaused = device->paused;
            lock.unlock();
            device->sink->pause(device->sinkPaused);
            afterWait = false;
            lock.lock();
            continue;
        }
        zolWaveBlock* block = device->head;
        device->head = block->next;
        if (!device->head) device->tail = nullptr;
        block->next = nullptr;
        lock.unlock();
        playBlock(device, block, afterWait);
        afterWait = false;
        reportDone(device, block);
        lock.lock();
    }
}

// The clock kept in the wait (all under the device's mutex). A block starts at `at`; once
// its time is up the next queued one starts where it ended, as on a card.
static void startNext(zolWaveDevice* device, zolClock::time_point at) {
    zolWaveBlock* block = device->head;
    device->head = block->next;
    if (!device->head) device->tail = nullptr;
    block->next = nullptr;
    device->playing = block;
    device->playingEnds = at + zolBlockDuration(block->length, device->bytesPerSecond);
    device->sink->starts(block->data, block->length, at);
}

// Finishes every block whose time is up by now. A wait that wakes late finds all of them
// finished; one that wakes later than the queue lasted finds the output ran dry.
static void advanceClock(zolWaveDevice* device, zolClock::time_point now) {
    while (device->playing && device->playingEnds <= now) {
        device->playing = nullptr;
        ++device->finishedUnclaimed;
        if (device->paused) return;
        if (device->head) startNext(device, device->playingEnds);
        else device->ranDry = true;
    }
}

// A block written to a device that is playing nothing starts now; after a dry run it is late.
static void startIfIdle(zolWaveDevice* device, zolClock::time_point now) {
    if (device->playing || device->paused || !device->head) return;
    if (device->ranDry) device->underruns.fetch_add(1);
    device->ranDry = false;
    startNext(device, now);
}

// Takes the notice of a block the clock has finished by now; false when none has finished.
static bool claimFinished(zolWaveDevice* device) {
    std::lock_guard<std::mutex> lock(device->mutex);
    advanceClock(device, zolClock::now());
    if (device->finishedUnclaimed == 0) return false;
    --device->finishedUnclaimed;
    return true;
}

// Sleeps until the deadline (none: null) or until one of fds is readable; false on a
// signal or when the time is up.
static bool sleepUntil(pollfd* fds, nfds_t count, const zolClock::time_point* deadline) {
    timespec timeout;
    if (deadline) {
        const long long left = std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - zolClock::now()).count();
        if (left <= 0) return false;
        timeout.tv_sec = static_cast<time_t>(left / 1000000000LL);
        timeout.tv_nsec = static_cast<long>(left % 1000000000LL);
    }
    return ppoll(fds, count, deadline ? &timeout : nullptr, nullptr) > 0;
}

// One sleep a block: until the playing block's end, the stop, or a restart that started a
// block. Nothing counts on the semaphore meanwhile: the device calls its proc only for blocks
// a reset hands back, and a reset comes once this wait's thread has ended.
static bool waitOnClock(zolWaveDevice* device, zolEvent* stopEvent) {
    zolWaitWhileHeld();
    for (;;) {
        if (claimFinished(device)) return true;
        bool timed;
        zolClock::time_point ends;
        {
            std::lock_guard<std::mutex> lock(device->mutex);
            timed = device->playing != nullptr;
            ends = device->playingEnds;
        }
        pollfd fds[2] = {{zolEventDescriptor(stopEvent), POLLIN, 0},
                         {zolEventDescriptor(device->restarted), POLLIN, 0}};
        if (!sleepUntil(fds, 2, timed ? &ends : nullptr)) continue;
        if (fds[1].revents & POLLIN) zolEventTryTake(device->restarted);
        if (fds[0].revents & POLLIN) {
            if (claimFinished(device)) return true;
            if (zolEventTryTake(stopEvent)) return false;
        }
    }
}

bool zolWaveOutWaitForDone(zolWaveDevice* device, zolSemaphore* doneSemaphore, zolEvent* stopEvent) {
    if (!device->clockInWaiter) return zolWaitForCountOrEvent(doneSemaphore, stopEvent);
    return waitOnClock(device, stopEvent);
}

namespace {
struct RegisteredSink {
    char name[32];
    zolWaveSinkFactory factory;
    void* context;
};
std::mutex registryMutex;
RegisteredSink registry[4];
} // namespace

bool zolWaveSinkRegister(const char* name, zolWaveSinkFactory factory, void* context) {
    if (!name || strlen(name) >= sizeof registry[0].name) return false;
    std::lock_guard<std::mutex> lock(registryMutex);
    RegisteredSink* place = nullptr;
    for (RegisteredSink& entry : registry) {
        if (entry.factory && strcmp(entry.name, name) == 0) place = &entry;
        else if (!entry.factory && !place) place = &entry;
    }
    if (!place) return factory == nullptr;
    strcpy(place->name, name);
    place->factory = factory;
    place->context = context;
    return true;
}

// Null when the name is not registered; *found tells the two nulls apart.
static zolWaveSink* openRegisteredSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes,
                                       bool* found) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (const RegisteredSink& entry : registry) {
        if (entry.factory && strcmp(entry.name, name) == 0) {
            *found = true;
            return entry.factory(entry.context, format, blockBytes);
        }
    }
    *found = false;
    return nullptr;
}

static zolWaveSink* openSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes) {
    if (name) {
        bool registered = false;
        zolWaveSink* sink = openRegisteredSink(name, format, blockBytes, &registered);
        if (registered) return sink;
    }
    return zolOpenChosenSink(name, format, blockBytes);
}

static void deleteSinks(zolWaveDevice* device) {
    delete device->sink;
    delete device->failedSink;
    delete device->fallback;
}

int zolWaveOutOpen(zolWaveDevice** result, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                   zolWaveOutProc proc, void* instance) {
    zolWaveDevice* device = new (std::nothrow) zolWaveDevice();
    if (!device) return -1;
    device->sink = openSink(name && *name ? name : nullptr, *format, blockBytes);
    if (!device->sink) {
        delete device;
        return -1;
    }
    device->silent.store(device->sink->silent());
    if (!device->silent.load()) device->fallback = zolOpenNullSink(*format);
    device->proc = proc;
    device->instance = instance;
    device->bytesPerSecond = format->avgBytesPerSec;
    // Without a descriptor to spare the device keeps its time on a thread of its own.
    if (device->silent.load()) device->restarted = zolEventCreate();
    device->clockInWaiter = device->restarted != nullptr;
    if (device->clockInWaiter) {
        *result = device;
        return 0;
    }
    try {
        device->worker = std::thread(runDevice, device);
    } catch (const std::system_error&) {
        deleteSinks(device);
        delete device;
        return -1;
    }
    *result = device;
    return 0;
}

// Blocks here need no preparation: the device reads them where they are.
void zolWaveOutPrepareHeader(zolWaveDevice*, zolWaveBlock*) {}

void zolWaveOutWrite(zolWaveDevice* device, zolWaveBlock* block) {
    std::lock_guard<std::mutex> lock(device->mutex);
    block->next = nullptr;
    if (device->tail) device->tail->next = block;
    else device->head = block;
    device->tail = block;
    if (!device->clockInWaiter) {
        device->wake.notify_one();
        return;
    }
    const zolClock::time_point now = zolClock::now();
    advanceClock(device, now);
    startIfIdle(device, now);
}

void zolWaveOutUnprepareHeader(zolWaveDevice*, zolWaveBlock*) {}

// On the clock kept in the wait the playing block runs to its end; a restart starts a new
// run, which is no underrun.
static void setPaused(zolWaveDevice* device, bool paused) {
    std::lock_guard<std::mutex> lock(device->mutex);
    if (!device->clockInWaiter) {
        device->paused = paused;
        device->wake.notify_one();
        return;
    }
    const zolClock::time_point now = zolClock::now();
    advanceClock(device, now);
    if (paused == device->paused) return;
    device->paused = paused;
    device->sink->pause(paused);
    device->ranDry = false;
    if (paused || device->playing || !device->head) return;
    startNext(device, now);
    zolEventSet(device->restarted);
}

void zolWaveOutPause(zolWaveDevice* device) { setPaused(device, true); }

void zolWaveOutRestart(zolWaveDevice* device) { setPaused(device, false); }

// Returns once every block queued before it has had its notice.
void zolWaveOutReset(zolWaveDevice* device) {
    std::unique_lock<std::mutex> lock(device->mutex);
    if (device->clockInWaiter) {
        // The finished blocks, the playing one and the queue; notices name no block.
        unsigned int handedBack = device->finishedUnclaimed + (device->playing ? 1u : 0u);
        for (zolWaveBlock* block = device->head; block; ++handedBack) {
            zolWaveBlock* next = block->next;
            block->next = nullptr;
            block = next;
        }
        device->head = device->tail = device->playing = nullptr;
        device->finishedUnclaimed = 0;
        device->ranDry = false;
        device->sink->drop();
        lock.unlock();
        for (; handedBack > 0; --handedBack) device->proc(device, ZOL_WOM_DONE, device->instance);
        return;
    }
    device->resetRequested = true;
    device->wake.notify_one();
    device->resetDone.wait(lock, [device] { return !device->resetRequested; });
}

void zolWaveOutClose(zolWaveDevice* device) {
    {
        std::lock_guard<std::mutex> lock(device->mutex);
        device->closing = true;
        device->wake.notify_one();
    }
    if (device->worker.joinable()) device->worker.join();
    zolEventClose(device->restarted);
    deleteSinks(device);
    delete device;
}

// From a sink's failure on, the device plays on the null device.
bool zolWaveOutIsSilent(const zolWaveDevice* device) { return device->silent.load(); }

unsigned int zolWaveOutUnderruns(const zolWaveDevice* device) { return device->underruns.load(); }

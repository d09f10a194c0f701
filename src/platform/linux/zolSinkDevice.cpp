#include <poll.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/linux/zolEventDescriptor.hpp"
#include "platform/linux/zolThreadHold.hpp"
#include "platform/linux/zolWaveSink.hpp"

namespace {

// How long close and a reset wait for the device's thread before they leave it to itself:
// a healthy sink answers within one of its waits (a block), a hung one never may.
const std::chrono::milliseconds HANG_BOUND(200);

// Everything the device's thread touches. It belongs to the device while the thread answers;
// when the thread is stuck inside a sink call at close, it belongs to the thread, which frees
// it (and the sink) if the call ever returns. The thread reads the driver's blocks and calls
// proc only under the mutex and only while the device has not let it go (closing, abandoned),
// and it plays a copy of each block, so that nothing the driver frees is touched by it later.
struct zolSinkShared {
    zolSinkShared(const zolDeviceRequest& request, zolWaveSink* sink, unsigned char* staging)
        : sink(sink), staging(staging), stagingBytes(request.blockBytes), proc(request.proc),
          instance(request.instance) {}
    ~zolSinkShared() {
        delete sink;
        delete nextSink;
        delete[] staging;
    }

    zolWaveSink* sink;
    unsigned char* staging; // the block in the sink, copied out of the driver's ring
    unsigned int stagingBytes;
    zolWaveOutProc proc;
    void* instance;
    zolWaveDevice* device = nullptr;   // for the notices
    zolWaveDevice* fallback = nullptr; // the device's; touched only while it is not let go
    zolEvent* movedOn = nullptr;       // wakes the refill thread's wait when the null device takes over
    std::atomic<bool> failedOver{false};
    std::atomic<unsigned int> underrunCount{0};
    std::atomic<unsigned int> moveCount{0}; // the thread's: the sink's own moves and the switches to another sink
    unsigned int sinkMovesSeen = 0;          // the thread's: the sink's count when it last looked
    char sinkName[96] = {};                  // under the mutex: the device the sink plays on now

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable changed; // a reset done, the move to the null device, the thread's end
    zolWaveBlock* head = nullptr;
    zolWaveBlock* tail = nullptr;
    zolWaveBlock* playing = nullptr; // the block whose copy is in the sink
    zolWaveSink* nextSink = nullptr; // asked for by the host; the thread plays on it from its next block
    bool paused = false;
    bool sinkPaused = false;
    bool resetRequested = false;
    bool closing = false;
    bool abandoned = false; // a reset gave up on the thread: it touches no block or proc again
    bool exited = false;
    bool orphaned = false; // the device is gone: the thread frees this when it ends
};

// Under the mutex, while the device holds on to the thread: each block's notice, in order.
void reportDone(zolSinkShared& s, zolWaveBlock* block) {
    while (block) {
        zolWaveBlock* next = block->next;
        block->next = nullptr;
        s.proc(s.device, ZOL_WOM_DONE, s.instance);
        block = next;
    }
}

// A queue of written blocks that the device's own thread hands to the sink one after the
// other. A block is finished once the sink has taken it; the done notice follows. A sink
// that fails for good hands the failed block and the queue to the device's null device,
// which plays on from there and keeps the time from then on: the device forwards every call
// to it. A sink that hangs costs the host at most HANG_BOUND in a reset and in close.
class zolSinkDevice : public zolWaveDevice {
public:
    zolSinkDevice(zolSinkShared* shared, zolWaveDevice* fallback, zolEvent* movedOn)
        : s(shared), fallback(fallback), movedOn(movedOn) {
        s->device = this;
        s->fallback = fallback;
        s->movedOn = movedOn;
    }

    ~zolSinkDevice() override {
        std::unique_lock<std::mutex> lock(s->mutex);
        s->closing = true;
        s->wake.notify_one();
        if (!s->abandoned) s->changed.wait_for(lock, HANG_BOUND, [this] { return s->exited; });
        if (s->exited) {
            lock.unlock();
            if (worker.joinable()) worker.join();
            delete s;
        } else {
            // Stuck in a sink call: the thread keeps what it may touch and frees it on return.
            s->orphaned = true;
            worker.detach();
        }
        if (lock.owns_lock()) lock.unlock();
        delete fallback;
        zolEventClose(movedOn);
    }

    bool start() {
        try {
            worker = std::thread(&zolSinkDevice::run, s);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void write(zolWaveBlock* block) override {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->failedOver.load()) {
            fallback->write(block);
            return;
        }
        block->next = nullptr;
        if (s->tail) s->tail->next = block;
        else s->head = block;
        s->tail = block;
        s->wake.notify_one();
    }

    void pause(bool pausing) override {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->failedOver.load()) {
            fallback->pause(pausing);
            return;
        }
        s->paused = pausing;
        s->wake.notify_one();
    }

    // Returns once every block queued before it has had its notice. A thread that does not
    // answer in time is given up: its blocks come back from here and the null device plays on.
    void reset() override {
        std::unique_lock<std::mutex> lock(s->mutex);
        if (!s->failedOver.load()) {
            s->resetRequested = true;
            s->wake.notify_one();
            const bool answered = s->changed.wait_for(
                lock, HANG_BOUND, [this] { return !s->resetRequested || s->failedOver.load(); });
            if (!answered) {
                abandonThread();
                return;
            }
            if (!s->resetRequested) return;
            // The sink failed first: its blocks are the null device's now.
            s->resetRequested = false;
        }
        lock.unlock();
        fallback->reset();
    }

    // Until the sink's thread has counted a finished block, the stop, or the move to the null
    // device, whose clock then takes over.
    bool waitForDone(zolSemaphore* doneSemaphore, zolEvent* stopEvent) override {
        if (s->failedOver.load()) return waitOnFallback(doneSemaphore, stopEvent);
        zolWaitWhileHeld();
        for (;;) {
            pollfd fds[3] = {{zolSemaphoreDescriptor(doneSemaphore), POLLIN, 0},
                             {zolEventDescriptor(stopEvent), POLLIN, 0},
                             {zolEventDescriptor(movedOn), POLLIN, 0}};
            if (poll(fds, 3, -1) <= 0) continue;
            if ((fds[0].revents & POLLIN) && zolSemaphoreTryTake(doneSemaphore)) return true;
            if ((fds[2].revents & POLLIN) && zolEventTryTake(movedOn)) return waitOnFallback(doneSemaphore, stopEvent);
            if ((fds[1].revents & POLLIN) && zolEventTryTake(stopEvent)) return false;
        }
    }

    bool silent() const override { return s->failedOver.load(); }
    // The null device taking over is one move more.
    unsigned int moves() const override { return s->moveCount.load() + (s->failedOver.load() ? 1u : 0u); }

    // The thread takes the sink between two blocks and frees the one it leaves; this waits
    // for it as a reset does. Refused once the thread is gone (the null device plays on); a
    // sink handed over is the thread's, even when the old one fails before it is taken.
    bool switchTo(zolWaveSink* sink) override {
        std::unique_lock<std::mutex> lock(s->mutex);
        if (s->failedOver.load() || s->closing || s->abandoned) {
            lock.unlock();
            delete sink;
            return false;
        }
        zolWaveSink* unused = s->nextSink;
        s->nextSink = sink;
        s->wake.notify_one();
        s->changed.wait_for(lock, HANG_BOUND, [this, sink] { return s->nextSink != sink; });
        const bool playing = !s->failedOver.load();
        lock.unlock();
        delete unused;
        return playing;
    }
    void name(char* out, unsigned int size) const override {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->failedOver.load()) fallback->name(out, size);
        else zolCopyName(out, size, s->sinkName);
    }
    unsigned int underruns() const override { return s->underrunCount.load() + fallback->underruns(); }

private:
    // Under the mutex: the block in the sink and the queue get their notices here, and the
    // null device takes over, as after a failure.
    void abandonThread() {
        s->abandoned = true;
        s->resetRequested = false;
        if (s->playing) s->playing->next = s->head;
        zolWaveBlock* handedBack = s->playing ? s->playing : s->head;
        s->playing = s->head = s->tail = nullptr;
        reportDone(*s, handedBack);
        if (s->paused) fallback->pause(true);
        s->failedOver.store(true);
        zolEventSet(movedOn);
    }

    // Blocks the sink finished before it failed were counted on the semaphore and go first.
    // Only the refill thread waits, so only it notes that they are all taken.
    bool waitOnFallback(zolSemaphore* doneSemaphore, zolEvent* stopEvent) {
        if (!sinkNoticesTaken) {
            if (zolSemaphoreTryTake(doneSemaphore)) return true;
            sinkNoticesTaken = true;
        }
        return fallback->waitForDone(doneSemaphore, stopEvent);
    }

    // Under the mutex: the failed block first, then the queue, in order, on the null device
    // as things stand (paused or not). The thread ends after it.
    static void moveToFallback(zolSinkShared& s, zolWaveBlock* failed) {
        if (s.paused) s.fallback->pause(true);
        s.fallback->write(failed);
        for (zolWaveBlock* block = s.head; block;) {
            zolWaveBlock* next = block->next;
            s.fallback->write(block);
            block = next;
        }
        s.head = s.tail = nullptr;
        s.failedOver.store(true);
        s.changed.notify_all();
        zolEventSet(s.movedOn);
    }

    // Under the mutex, on the thread: the sink's name follows its moves, and is there before
    // the move is counted.
    static void noteMoves(zolSinkShared& s) {
        const unsigned int moves = s.sink->moves();
        if (moves == s.sinkMovesSeen) return;
        s.sinkMovesSeen = moves;
        s.sink->name(s.sinkName, sizeof s.sinkName);
        s.moveCount.store(s.moveCount.load() + 1);
    }

    // Under the mutex, on the thread, between two blocks: the host's sink replaces the one in
    // use, held as it was; what the old one still held is lost.
    static void takeNextSink(zolSinkShared& s, std::unique_lock<std::mutex>& lock) {
        zolWaveSink* old = s.sink;
        s.sink = s.nextSink;
        s.nextSink = nullptr;
        s.sinkMovesSeen = s.sink->moves();
        s.sink->name(s.sinkName, sizeof s.sinkName);
        s.moveCount.store(s.moveCount.load() + 1);
        s.changed.notify_all();
        lock.unlock();
        delete old;
        if (s.sinkPaused) s.sink->pause(true);
        lock.lock();
    }

    // The sink goes with the thread, so that a close of a hung device hangs only here.
    static void run(zolSinkShared* s) {
        work(*s);
        delete s->sink;
        s->sink = nullptr;
        std::unique_lock<std::mutex> lock(s->mutex);
        s->exited = true;
        const bool orphaned = s->orphaned;
        zolWaveSink* unused = s->nextSink;
        s->nextSink = nullptr;
        s->changed.notify_all();
        lock.unlock();
        delete unused;
        if (orphaned) delete s;
    }

    static void work(zolSinkShared& s) {
        std::unique_lock<std::mutex> lock(s.mutex);
        bool afterWait = false;
        for (;;) {
            // Playing, and nothing to play: whatever comes next comes after a wait.
            if (!s.paused && !s.sinkPaused && !s.head) afterWait = true;
            s.wake.wait(lock, [&s] {
                return s.closing || s.abandoned || s.resetRequested || s.nextSink || s.paused != s.sinkPaused ||
                       (!s.paused && s.head);
            });
            if (s.abandoned) return;
            if (s.nextSink && !s.closing) {
                takeNextSink(s, lock);
                afterWait = false;
                continue;
            }
            if (s.resetRequested) {
                lock.unlock();
                s.sink->drop();
                afterWait = false;
                lock.lock();
                if (s.abandoned) return;
                zolWaveBlock* handedBack = s.head;
                s.head = s.tail = nullptr;
                reportDone(s, handedBack);
                s.resetRequested = false;
                s.changed.notify_all();
                continue;
            }
            if (s.closing) return;
            if (s.paused != s.sinkPaused) {
                s.sinkPaused = s.paused;
                lock.unlock();
                s.sink->pause(s.sinkPaused);
                afterWait = false;
                lock.lock();
                continue;
            }
            zolWaveBlock* block = s.head;
            s.head = block->next;
            if (!s.head) s.tail = nullptr;
            block->next = nullptr;
            s.playing = block;
            const unsigned int bytes = block->length < s.stagingBytes ? block->length : s.stagingBytes;
            memcpy(s.staging, block->data, bytes);
            lock.unlock();
            const zolSinkResult result = s.sink->play(s.staging, bytes, afterWait);
            afterWait = false;
            lock.lock();
            if (s.abandoned || s.closing) return;
            s.playing = nullptr;
            if (result == zolSinkResult::failed) {
                moveToFallback(s, block);
                return;
            }
            if (result == zolSinkResult::underrun) s.underrunCount.fetch_add(1);
            noteMoves(s);
            reportDone(s, block);
        }
    }

    zolSinkShared* s;
    zolWaveDevice* fallback; // made at open, so a failure needs no allocation
    zolEvent* movedOn;
    bool sinkNoticesTaken = false; // the refill thread's own
    std::thread worker;
};

} // namespace

zolWaveDevice* zolOpenSinkDevice(const zolDeviceRequest& request, zolWaveSink* sink) {
    unsigned char* staging = new (std::nothrow) unsigned char[request.blockBytes];
    zolSinkShared* shared = staging ? new (std::nothrow) zolSinkShared(request, sink, staging) : nullptr;
    if (!shared) {
        delete[] staging;
        delete sink;
        zolRefuse(request, "out of memory");
        return nullptr;
    }
    sink->name(shared->sinkName, sizeof shared->sinkName);
    shared->sinkMovesSeen = sink->moves();
    zolWaveDevice* fallback = zolOpenNullDevice(request, nullptr);
    zolEvent* movedOn = fallback ? zolEventCreate() : nullptr;
    zolSinkDevice* device = movedOn ? new (std::nothrow) zolSinkDevice(shared, fallback, movedOn) : nullptr;
    if (!device) {
        if (fallback && !movedOn) zolRefuse(request, "no file descriptor left for the device's notices");
        else if (movedOn) zolRefuse(request, "out of memory");
        zolEventClose(movedOn);
        delete fallback;
        delete shared;
        return nullptr;
    }
    if (device->start()) return device;
    zolRefuse(request, "could not start the device's thread");
    // No thread: the shared part is the device's to free.
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->exited = true;
    }
    delete device;
    return nullptr;
}

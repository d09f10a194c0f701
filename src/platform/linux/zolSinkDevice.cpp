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
#include "platform/linux/zolSinkChoices.hpp"
#include "platform/linux/zolThreadHold.hpp"
#include "platform/linux/zolWaveSink.hpp"

namespace {

// How long close and a reset wait for the device's thread before they leave it to itself:
// a healthy sink answers within one of its waits (a block), a hung one never may.
const std::chrono::milliseconds HANG_BOUND(200);

using Clock = std::chrono::steady_clock;

// The tries to open a better device after one may have appeared: at once, then after 200 ms
// and after a second more, since a server whose socket appeared may answer only once it has
// started. Nothing appeared, nothing is tried: watching costs no wake-up.
class zolRetries {
public:
    void arrived() {
        left = 3;
        next = Clock::now();
    }
    bool due() const { return left > 0 && Clock::now() >= next; }
    void tried(bool opened) {
        if (opened || --left == 0) left = 0;
        else next = Clock::now() + (left == 2 ? std::chrono::milliseconds(200) : std::chrono::milliseconds(1000));
    }
    // For poll: -1 when no try is waiting.
    int msToNext() const {
        if (left == 0) return -1;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        return wait > 0 ? static_cast<int>(wait) + 1 : 0;
    }

private:
    int left = 0;
    Clock::time_point next{};
};

// Everything the device's thread touches. It belongs to the device while the thread answers;
// when the thread is stuck inside a sink call at close, it belongs to the thread, which frees
// it (and the sink) if the call ever returns. The thread reads the driver's blocks and calls
// proc only under the mutex and only while the device has not let it go (closing, abandoned),
// and it plays a copy of each block, so that nothing the driver frees is touched by it later.
struct zolSinkShared {
    zolSinkShared(const zolDeviceRequest& request, zolWaveSink* sink, zolSinkChoices* choices, unsigned int rank,
                  unsigned char* staging, zolEvent* poke)
        : sink(sink), choices(choices), rank(rank), staging(staging), stagingBytes(request.blockBytes),
          proc(request.proc), instance(request.instance), poke(poke) {}
    ~zolSinkShared() {
        delete sink;
        delete nextSink;
        delete choices;
        delete nextChoices;
        delete[] staging;
        zolEventClose(poke);
    }

    zolWaveSink* sink;        // the thread's; null while the null device plays
    zolSinkChoices* choices;  // the thread's: where it may go, null for nowhere
    unsigned int rank;        // the thread's: the rank of sink among the choices
    unsigned char* staging; // the block in the sink, copied out of the driver's ring
    unsigned int stagingBytes;
    zolWaveOutProc proc;
    void* instance;
    zolEvent* poke; // wakes the thread while it waits on the null device for a device to appear
    zolWaveDevice* device = nullptr;   // for the notices
    zolWaveDevice* fallback = nullptr; // the device's; touched only while it is not let go
    zolEvent* movedOn = nullptr;       // wakes the refill thread's wait when the null device takes over
    std::atomic<bool> failedOver{false};
    std::atomic<unsigned int> underrunCount{0};
    std::atomic<unsigned int> moveCount{0}; // the sink's own moves, the switches, the moves to and from the null device
    unsigned int sinkMovesSeen = 0;          // the thread's: the sink's count when it last looked
    char sinkName[96] = {};                  // under the mutex: the device the sink plays on now

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable changed; // a reset done, the move to the null device, the thread's end
    zolWaveBlock* head = nullptr;
    zolWaveBlock* tail = nullptr;
    zolWaveBlock* playing = nullptr; // the block whose copy is in the sink
    zolWaveSink* nextSink = nullptr; // asked for by the host; the thread plays on it from its next block
    zolSinkChoices* nextChoices = nullptr; // with it: where the output may go from then on
    unsigned int nextRank = 0;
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
// that fails for good is replaced by the best of the device's choices that opens, which
// plays the failed block again; with none left, the failed block and the queue go to the
// device's null device, which plays on from there and keeps the time: the device forwards
// every call to it. With choices, the thread then waits for a device to appear and takes the
// output back from the null device; on a stand-in it moves back up when a better choice
// appears. A sink that hangs costs the host at most HANG_BOUND in a reset and in close.
class zolSinkDevice : public zolWaveDevice {
public:
    zolSinkDevice(zolSinkShared* shared, zolWaveDevice* fallback, zolEvent* movedOn)
        : s(shared), fallback(fallback), movedOn(movedOn) {
        s->device = this;
        s->fallback = fallback;
        s->movedOn = movedOn;
        // Opened with nothing to play on: the null device plays from the start.
        if (!s->sink) s->failedOver.store(true);
    }

    ~zolSinkDevice() override {
        std::unique_lock<std::mutex> lock(s->mutex);
        s->closing = true;
        s->wake.notify_one();
        zolEventSet(s->poke);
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

    // Noted also while the null device plays, so that a sink taking over is held as it is.
    void pause(bool pausing) override {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->paused = pausing;
        if (s->failedOver.load()) {
            fallback->pause(pausing);
            return;
        }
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
        // Under the lock, so that the thread does not take the output back from the null
        // device in the middle of it.
        fallback->reset();
    }

    // Until the sink's thread has counted a finished block, the stop, or the move to the null
    // device, whose clock then takes over.
    bool waitForDone(zolSemaphore* doneSemaphore, zolEvent* stopEvent) override {
        if (s->failedOver.load()) return waitOnFallback(doneSemaphore, stopEvent);
        // Back from the null device: the sink's notices go first again after the next failure.
        sinkNoticesTaken = false;
        zolWaitWhileHeld();
        for (;;) {
            pollfd fds[3] = {{zolSemaphoreDescriptor(doneSemaphore), POLLIN, 0},
                             {zolEventDescriptor(stopEvent), POLLIN, 0},
                             {zolEventDescriptor(movedOn), POLLIN, 0}};
            if (poll(fds, 3, -1) <= 0) continue;
            if ((fds[0].revents & POLLIN) && zolSemaphoreTryTake(doneSemaphore)) return true;
            // A move to the null device that the output has come back from since is no matter.
            if ((fds[2].revents & POLLIN) && zolEventTryTake(movedOn) && s->failedOver.load())
                return waitOnFallback(doneSemaphore, stopEvent);
            if ((fds[1].revents & POLLIN) && zolEventTryTake(stopEvent)) return false;
        }
    }

    bool silent() const override { return s->failedOver.load(); }
    unsigned int moves() const override { return s->moveCount.load(); }

    // The thread takes the sink between two blocks (or from the null device) and frees the
    // one it leaves; this waits for it as a reset does. Refused once the thread is gone (the
    // null device plays on for good); a sink handed over is the thread's, even when the old
    // one fails before it is taken.
    bool switchTo(zolWaveSink* sink, zolSinkChoices* choices, unsigned int rank) override {
        std::unique_lock<std::mutex> lock(s->mutex);
        if (s->exited || s->closing || s->abandoned) {
            lock.unlock();
            delete sink;
            delete choices;
            return false;
        }
        zolWaveSink* unusedSink = s->nextSink;
        zolSinkChoices* unusedChoices = s->nextChoices;
        s->nextSink = sink;
        s->nextChoices = choices;
        s->nextRank = rank;
        s->wake.notify_one();
        zolEventSet(s->poke);
        s->changed.wait_for(lock, HANG_BOUND, [this, sink] { return s->nextSink != sink; });
        const bool playing = !s->failedOver.load();
        lock.unlock();
        delete unusedSink;
        delete unusedChoices;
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
        fallback->pause(s->paused);
        s->failedOver.store(true);
        s->moveCount.fetch_add(1);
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
    // as things stand (paused or not).
    static void moveToFallback(zolSinkShared& s, zolWaveBlock* failed) {
        s.fallback->pause(s.paused);
        s.fallback->write(failed);
        for (zolWaveBlock* block = s.head; block;) {
            zolWaveBlock* next = block->next;
            s.fallback->write(block);
            block = next;
        }
        s.head = s.tail = nullptr;
        s.failedOver.store(true);
        s.moveCount.fetch_add(1);
        s.changed.notify_all();
        zolEventSet(s.movedOn);
    }

    // Under the mutex, on the thread: sink plays from now on (its name read, one move counted).
    static void playOn(zolSinkShared& s, zolWaveSink* sink, unsigned int rank) {
        s.sink = sink;
        s.rank = rank;
        s.sinkMovesSeen = sink->moves();
        sink->name(s.sinkName, sizeof s.sinkName);
        s.moveCount.fetch_add(1);
    }

    // Under the mutex, on the thread: the output comes back from the null device to sink.
    // Every block the null device holds comes back as finished (silence is all that is lost),
    // and the driver writes its next blocks to the sink.
    static void leaveFallback(zolSinkShared& s, zolWaveSink* sink, unsigned int rank) {
        playOn(s, sink, rank);
        s.sinkPaused = false; // a new sink plays: the loop holds it when the output is paused
        s.failedOver.store(false);
        s.fallback->reset();
        s.changed.notify_all();
    }

    // Under the mutex, on the thread: the sink's name follows its moves, and is there before
    // the move is counted.
    static void noteMoves(zolSinkShared& s) {
        const unsigned int moves = s.sink->moves();
        if (moves == s.sinkMovesSeen) return;
        s.sinkMovesSeen = moves;
        s.sink->name(s.sinkName, sizeof s.sinkName);
        s.moveCount.fetch_add(1);
    }

    // Under the mutex, on the thread: the host's sink and choices replace those in use. From
    // a sink, between two blocks, held as it was; what the old one still held is lost.
    static void takeNextSink(zolSinkShared& s, std::unique_lock<std::mutex>& lock) {
        zolWaveSink* old = s.sink;
        zolSinkChoices* oldChoices = s.choices;
        s.choices = s.nextChoices;
        s.nextChoices = nullptr;
        zolWaveSink* sink = s.nextSink;
        s.nextSink = nullptr;
        if (s.failedOver.load()) leaveFallback(s, sink, s.nextRank);
        else playOn(s, sink, s.nextRank);
        s.changed.notify_all();
        lock.unlock();
        delete old;
        delete oldChoices;
        if (s.sinkPaused) s.sink->pause(true);
        lock.lock();
    }

    // Under the mutex, on the thread, after the sink failed for good on the playing block: the
    // best choice that opens plays on from that block. False (no sink left) when none opens,
    // or when the device closes or gave up on the thread meanwhile (the block stays the
    // playing one until then, so that a reset that gives up hands it back).
    static bool replaceFailedSink(zolSinkShared& s, std::unique_lock<std::mutex>& lock) {
        zolWaveBlock* block = s.playing;
        zolWaveSink* failed = s.sink;
        s.sink = nullptr;
        lock.unlock();
        delete failed;
        unsigned int rank = zolNullDeviceRank;
        zolWaveSink* sink = s.choices ? s.choices->openAbove(zolNullDeviceRank, &rank) : nullptr;
        lock.lock();
        if (s.abandoned || s.closing) {
            s.sink = sink; // freed with the thread
            return false;
        }
        s.playing = nullptr;
        if (!sink) return false;
        playOn(s, sink, rank);
        s.sinkPaused = false;
        block->next = s.head;
        s.head = block;
        if (!s.tail) s.tail = block;
        return true;
    }

    // Under the mutex, on the thread, between two blocks on a stand-in: after a device
    // appeared, a better choice that opens takes over from the next block.
    static void tryBetter(zolSinkShared& s, std::unique_lock<std::mutex>& lock, zolRetries& retries) {
        if (s.rank == 0 || !s.choices || s.choices->arrivals() < 0) return;
        pollfd appeared = {s.choices->arrivals(), POLLIN, 0};
        if (poll(&appeared, 1, 0) > 0 && s.choices->takeArrivals()) retries.arrived();
        if (!retries.due()) return;
        lock.unlock();
        unsigned int rank = s.rank;
        zolWaveSink* better = s.choices->openAbove(s.rank, &rank);
        retries.tried(better != nullptr);
        lock.lock();
        if (!better) return;
        zolWaveSink* old = s.sink;
        playOn(s, better, rank);
        const bool holding = s.sinkPaused;
        lock.unlock();
        delete old;
        if (holding) better->pause(true);
        lock.lock();
    }

    // Under the mutex, on the thread, while the null device plays: waits for the host's sink,
    // or for a device to appear that one of the choices opens, and plays on it. False when the
    // thread is to end: the device closes or gave up on it, or it has no choices to wait for.
    static bool waitOnNull(zolSinkShared& s, std::unique_lock<std::mutex>& lock) {
        zolRetries retries;
        for (;;) {
            if (s.closing || s.abandoned) return false;
            if (s.nextSink) {
                takeNextSink(s, lock);
                if (s.closing || s.abandoned) return false;
                return true;
            }
            if (!s.choices || s.choices->arrivals() < 0) return false;
            lock.unlock();
            pollfd fds[2] = {{zolEventDescriptor(s.poke), POLLIN, 0}, {s.choices->arrivals(), POLLIN, 0}};
            if (poll(fds, 2, retries.msToNext()) > 0) {
                if (fds[0].revents & POLLIN) zolEventTryTake(s.poke);
                if ((fds[1].revents & POLLIN) && s.choices->takeArrivals()) retries.arrived();
            }
            unsigned int rank = zolNullDeviceRank;
            zolWaveSink* sink = nullptr;
            if (retries.due()) {
                sink = s.choices->openAbove(zolNullDeviceRank, &rank);
                retries.tried(sink != nullptr);
            }
            lock.lock();
            if (!sink) continue;
            if (s.closing || s.abandoned) {
                s.sink = sink; // freed with the thread
                return false;
            }
            leaveFallback(s, sink, rank);
            return true;
        }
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
        if (!s.sink && !waitOnNull(s, lock)) return;
        zolRetries retries;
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
            if (result == zolSinkResult::failed) {
                if (replaceFailedSink(s, lock)) continue;
                if (s.closing || s.abandoned) return;
                moveToFallback(s, block);
                if (!waitOnNull(s, lock)) return;
                continue;
            }
            s.playing = nullptr;
            if (result == zolSinkResult::underrun) s.underrunCount.fetch_add(1);
            noteMoves(s);
            reportDone(s, block);
            tryBetter(s, lock, retries);
        }
    }

    zolSinkShared* s;
    zolWaveDevice* fallback; // made at open, so a failure needs no allocation
    zolEvent* movedOn;
    bool sinkNoticesTaken = false; // the refill thread's own
    std::thread worker;
};

} // namespace

zolWaveDevice* zolOpenSinkDevice(const zolDeviceRequest& request, zolWaveSink* sink, zolSinkChoices* choices,
                                 unsigned int rank) {
    unsigned char* staging = new (std::nothrow) unsigned char[request.blockBytes];
    zolEvent* poke = staging ? zolEventCreate() : nullptr;
    zolSinkShared* shared =
        poke ? new (std::nothrow) zolSinkShared(request, sink, choices, rank, staging, poke) : nullptr;
    if (!shared) {
        delete[] staging;
        zolEventClose(poke);
        delete sink;
        delete choices;
        zolRefuse(request, poke || !staging ? "out of memory" : "no file descriptor left for the device's thread");
        return nullptr;
    }
    if (sink) {
        sink->name(shared->sinkName, sizeof shared->sinkName);
        shared->sinkMovesSeen = sink->moves();
    }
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

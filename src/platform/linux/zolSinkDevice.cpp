#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/linux/zolEventDescriptor.hpp"
#include "platform/linux/zolThreadHold.hpp"
#include "platform/linux/zolWaveSink.hpp"

namespace {

// A queue of written blocks that the device's own thread hands to the sink one after the
// other. A block is finished once the sink has taken it; the done notice follows. A sink
// that fails for good hands the failed block and the queue to the device's null device,
// which plays on from there and keeps the time from then on: the device forwards every call
// to it.
class zolSinkDevice : public zolWaveDevice {
public:
    zolSinkDevice(const zolDeviceRequest& request, zolWaveSink* sink, zolWaveDevice* fallback, zolEvent* movedOn)
        : sink(sink), fallback(fallback), movedOn(movedOn), proc(request.proc), instance(request.instance) {}

    ~zolSinkDevice() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
            wake.notify_one();
        }
        if (worker.joinable()) worker.join();
        delete sink;
        delete fallback;
        zolEventClose(movedOn);
    }

    bool start() {
        try {
            worker = std::thread(&zolSinkDevice::run, this);
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    void write(zolWaveBlock* block) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (failedOver.load()) {
            fallback->write(block);
            return;
        }
        block->next = nullptr;
        if (tail) tail->next = block;
        else head = block;
        tail = block;
        wake.notify_one();
    }

    void pause(bool pausing) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (failedOver.load()) {
            fallback->pause(pausing);
            return;
        }
        paused = pausing;
        wake.notify_one();
    }

    // Returns once every block queued before it has had its notice.
    void reset() override {
        std::unique_lock<std::mutex> lock(mutex);
        if (!failedOver.load()) {
            resetRequested = true;
            wake.notify_one();
            resetDone.wait(lock, [this] { return !resetRequested || failedOver.load(); });
            if (!resetRequested) return;
            // The sink failed first: its blocks are the null device's now.
            resetRequested = false;
        }
        lock.unlock();
        fallback->reset();
    }

    // Until the sink's thread has counted a finished block, the stop, or the move to the null
    // device, whose clock then takes over.
    bool waitForDone(zolSemaphore* doneSemaphore, zolEvent* stopEvent) override {
        if (failedOver.load()) return waitOnFallback(doneSemaphore, stopEvent);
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

    bool silent() const override { return failedOver.load(); }
    unsigned int underruns() const override { return underrunCount.load() + fallback->underruns(); }

private:
    // Blocks the sink finished before it failed were counted on the semaphore and go first.
    // Only the refill thread waits, so only it notes that they are all taken.
    bool waitOnFallback(zolSemaphore* doneSemaphore, zolEvent* stopEvent) {
        if (!sinkNoticesTaken) {
            if (zolSemaphoreTryTake(doneSemaphore)) return true;
            sinkNoticesTaken = true;
        }
        return fallback->waitForDone(doneSemaphore, stopEvent);
    }

    // Notices go out without the mutex: the receiver may write the next block at once.
    void reportDone(zolWaveBlock* block) {
        while (block) {
            zolWaveBlock* next = block->next;
            block->next = nullptr;
            proc(this, ZOL_WOM_DONE, instance);
            block = next;
        }
    }

    // Under the mutex: the failed block first, then the queue, in order, on the null device
    // as things stand (paused or not). The thread ends here.
    void moveToFallback(zolWaveBlock* failed) {
        if (paused) fallback->pause(true);
        fallback->write(failed);
        for (zolWaveBlock* block = head; block;) {
            zolWaveBlock* next = block->next;
            fallback->write(block);
            block = next;
        }
        head = tail = nullptr;
        failedOver.store(true);
        resetDone.notify_all();
        zolEventSet(movedOn);
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        bool afterWait = false;
        for (;;) {
            // Playing, and nothing to play: whatever comes next comes after a wait.
            if (!paused && !sinkPaused && !head) afterWait = true;
            wake.wait(lock, [this] {
                return closing || resetRequested || paused != sinkPaused || (!paused && head);
            });
            if (resetRequested) {
                zolWaveBlock* handedBack = head;
                head = tail = nullptr;
                lock.unlock();
                sink->drop();
                afterWait = false;
                reportDone(handedBack);
                lock.lock();
                resetRequested = false;
                resetDone.notify_all();
                continue;
            }
            if (closing) return;
            if (paused != sinkPaused) {
                sinkPaused = paused;
                lock.unlock();
                sink->pause(sinkPaused);
                afterWait = false;
                lock.lock();
                continue;
            }
            zolWaveBlock* block = head;
            head = block->next;
            if (!head) tail = nullptr;
            block->next = nullptr;
            lock.unlock();
            const zolSinkResult result = sink->play(block->data, block->length, afterWait);
            afterWait = false;
            if (result == zolSinkResult::failed) {
                lock.lock();
                moveToFallback(block);
                return;
            }
            if (result == zolSinkResult::underrun) underrunCount.fetch_add(1);
            reportDone(block);
            lock.lock();
        }
    }

    zolWaveSink* sink;
    zolWaveDevice* fallback; // made at open, so a failure needs no allocation
    zolEvent* movedOn;       // wakes the refill thread's wait when the null device takes over
    zolWaveOutProc proc;
    void* instance;
    std::atomic<bool> failedOver{false};
    std::atomic<unsigned int> underrunCount{0};
    bool sinkNoticesTaken = false; // the refill thread's own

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
};

} // namespace

zolWaveDevice* zolOpenSinkDevice(const zolDeviceRequest& request, zolWaveSink* sink) {
    zolWaveDevice* fallback = zolOpenNullDevice(request, nullptr);
    zolEvent* movedOn = fallback ? zolEventCreate() : nullptr;
    zolSinkDevice* device = movedOn ? new (std::nothrow) zolSinkDevice(request, sink, fallback, movedOn) : nullptr;
    if (!device) {
        if (fallback && !movedOn) zolRefuse(request, "no file descriptor left for the device's notices");
        else if (movedOn) zolRefuse(request, "out of memory");
        zolEventClose(movedOn);
        delete fallback;
        delete sink;
        return nullptr;
    }
    if (device->start()) return device;
    zolRefuse(request, "could not start the device's thread");
    delete device;
    return nullptr;
}

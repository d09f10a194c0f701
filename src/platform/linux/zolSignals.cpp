#include "platform/zolSignals.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/linux/zolThreadHold.hpp"

struct zolSemaphore {
    std::mutex mutex;
    std::condition_variable raised;
    unsigned int count;
    unsigned int maximum;
};

struct zolEvent {
    std::mutex mutex;
    std::condition_variable raised;
    bool set = false;
};

// Waits until ready() holds or the time is up.
template <class Ready>
static bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& raised, unsigned int timeoutMs,
                    Ready ready) {
    if (timeoutMs == ZOL_WAIT_INFINITE) {
        raised.wait(lock, ready);
        return true;
    }
    return raised.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

zolSemaphore* zolSemaphoreCreate(unsigned int initialCount, unsigned int maximumCount) {
    zolSemaphore* semaphore = new (std::nothrow) zolSemaphore();
    if (semaphore) {
        semaphore->count = initialCount;
        semaphore->maximum = maximumCount;
    }
    return semaphore;
}

void zolSemaphoreRelease(zolSemaphore* semaphore) {
    std::lock_guard<std::mutex> lock(semaphore->mutex);
    if (semaphore->count >= semaphore->maximum) return;
    ++semaphore->count;
    semaphore->raised.notify_one();
}

// A held thread parks here instead of polling.
bool zolSemaphoreWait(zolSemaphore* semaphore, unsigned int timeoutMs) {
    zolWaitWhileHeld();
    std::unique_lock<std::mutex> lock(semaphore->mutex);
    if (!waitFor(lock, semaphore->raised, timeoutMs, [semaphore] { return semaphore->count > 0; })) return false;
    --semaphore->count;
    return true;
}

void zolSemaphoreClose(zolSemaphore* semaphore) { delete semaphore; }

zolEvent* zolEventCreate() { return new (std::nothrow) zolEvent(); }

void zolEventSet(zolEvent* event) {
    std::lock_guard<std::mutex> lock(event->mutex);
    event->set = true;
    event->raised.notify_one();
}

bool zolEventWait(zolEvent* event, unsigned int timeoutMs) {
    zolWaitWhileHeld();
    std::unique_lock<std::mutex> lock(event->mutex);
    if (!waitFor(lock, event->raised, timeoutMs, [event] { return event->set; })) return false;
    event->set = false;
    return true;
}

void zolEventClose(zolEvent* event) { delete event; }

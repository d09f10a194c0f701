#include "platform/zolSignals.hpp"

#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>

#include "platform/linux/zolEventDescriptor.hpp"
#include "platform/linux/zolThreadHold.hpp"

// Both are eventfds, so that one poll() can sleep on a semaphore and an event at once.
// A semaphore's descriptor counts like the semaphore (EFD_SEMAPHORE: each read takes one);
// the atomic count only enforces the maximum.
struct zolSemaphore {
    int fd = -1;
    std::atomic<unsigned int> count{0};
    unsigned int maximum = 0;
};

// Reading an event's descriptor resets it, however often it was set.
struct zolEvent {
    int fd = -1;
};

static void raise(int fd, uint64_t by) {
    while (write(fd, &by, sizeof by) < 0 && errno == EINTR) {
    }
}

// Takes what the descriptor holds without waiting; false when it holds nothing.
static bool take(int fd) {
    uint64_t value;
    for (;;) {
        if (read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) return true;
        if (errno != EINTR) return false;
    }
}

static bool takeCount(zolSemaphore* semaphore) {
    if (!take(semaphore->fd)) return false;
    semaphore->count.fetch_sub(1);
    return true;
}

zolSemaphore* zolSemaphoreCreate(unsigned int initialCount, unsigned int maximumCount) {
    zolSemaphore* semaphore = new (std::nothrow) zolSemaphore();
    if (!semaphore) return nullptr;
    semaphore->fd = eventfd(initialCount, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    if (semaphore->fd < 0) {
        delete semaphore;
        return nullptr;
    }
    semaphore->count.store(initialCount);
    semaphore->maximum = maximumCount;
    return semaphore;
}

void zolSemaphoreRelease(zolSemaphore* semaphore) {
    unsigned int count = semaphore->count.load();
    do {
        if (count >= semaphore->maximum) return;
    } while (!semaphore->count.compare_exchange_weak(count, count + 1));
    raise(semaphore->fd, 1);
}

void zolSemaphoreClose(zolSemaphore* semaphore) {
    if (!semaphore) return;
    ::close(semaphore->fd);
    delete semaphore;
}

zolEvent* zolEventCreate() {
    zolEvent* event = new (std::nothrow) zolEvent();
    if (!event) return nullptr;
    event->fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (event->fd < 0) {
        delete event;
        return nullptr;
    }
    return event;
}

void zolEventSet(zolEvent* event) { raise(event->fd, 1); }

int zolEventDescriptor(const zolEvent* event) { return event->fd; }

bool zolEventTryTake(zolEvent* event) { return take(event->fd); }

int zolSemaphoreDescriptor(const zolSemaphore* semaphore) { return semaphore->fd; }

bool zolSemaphoreTryTake(zolSemaphore* semaphore) { return takeCount(semaphore); }

// poll() sleeps at most timeout ms (-1: no limit); false when the time is up.
static bool sleepUntilReadable(pollfd* fds, nfds_t count, int timeout) {
    for (;;) {
        const int ready = poll(fds, count, timeout);
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

// A held thread parks before it waits, as it would on the platform's suspended thread.
bool zolEventWait(zolEvent* event, unsigned int timeoutMs) {
    zolWaitWhileHeld();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (take(event->fd)) return true;
        int timeout = -1;
        if (timeoutMs != ZOL_WAIT_INFINITE) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            timeout = static_cast<int>(left.count());
        }
        pollfd fd = {event->fd, POLLIN, 0};
        if (!sleepUntilReadable(&fd, 1, timeout)) return take(event->fd);
    }
}

void zolEventClose(zolEvent* event) {
    if (!event) return;
    ::close(event->fd);
    delete event;
}

// One poll, then one read of what it found readable: a wake-up costs two system calls.
bool zolWaitForCountOrEvent(zolSemaphore* semaphore, zolEvent* event) {
    zolWaitWhileHeld();
    for (;;) {
        pollfd fds[2] = {{semaphore->fd, POLLIN, 0}, {event->fd, POLLIN, 0}};
        if (!sleepUntilReadable(fds, 2, -1)) continue;
        if ((fds[0].revents & POLLIN) && takeCount(semaphore)) return true;
        if ((fds[1].revents & POLLIN) && take(event->fd)) return false;
    }
}

bool zolEventWaitEither(zolEvent* first, zolEvent* second) {
    zolWaitWhileHeld();
    for (;;) {
        pollfd fds[2] = {{first->fd, POLLIN, 0}, {second->fd, POLLIN, 0}};
        if (!sleepUntilReadable(fds, 2, -1)) continue;
        if ((fds[0].revents & POLLIN) && take(first->fd)) return true;
        if ((fds[1].revents & POLLIN) && take(second->fd)) return false;
    }
}

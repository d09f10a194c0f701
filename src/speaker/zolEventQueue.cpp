#include "speaker/zolEventQueue.hpp"

#include <chrono>
#include <new>

#include "platform/zolReadiness.hpp"
#include "platform/zolSystem.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr std::memory_order ordered = std::memory_order_seq_cst;

// Holds the consumers' flag for a scope.
class Draining {
public:
    explicit Draining(std::atomic_flag& flag) : flag(flag) {
        while (flag.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Draining() { flag.clear(std::memory_order_release); }
    Draining(const Draining&) = delete;
    Draining& operator=(const Draining&) = delete;

private:
    std::atomic_flag& flag;
};
} // namespace

zolEventQueue::zolEventQueue() : readiness(zolReadinessCreate()) {}

zolEventQueue::~zolEventQueue() {
    release();
    zolReadinessClose(readiness);
}

bool zolEventQueue::allocate(unsigned int capacity) {
    release();
    if (!readiness) return false;
    unsigned int size = 1;
    while (size < capacity && size < 0x40000000u) size <<= 1;
    zolEvent* room = new (std::nothrow) zolEvent[size];
    if (!room) return false;
    {
        const Draining held(draining);
        slots = room;
        mask = size - 1;
    }
    accepting.store(true, ordered);
    return true;
}

void zolEventQueue::release() {
    if (accepting.exchange(false, ordered)) {
        // A waiter that finds the queue empty resets the flag before it sees the queue closed,
        // which may undo a wake meant for another: set it again until every waiter has left.
        zolReadinessSet(readiness);
        while (waiters.load(ordered) != 0) {
            zolSleepMs(1);
            zolReadinessSet(readiness);
        }
        zolReadinessReset(readiness);
    }
    {
        // A pop in progress finishes with the room it started on.
        const Draining held(draining);
        delete[] slots;
        slots = nullptr;
        mask = 0;
        head.store(0, relaxed);
        tail.store(0, relaxed);
    }
    pendingDropped = 0;
    dropped.store(0, relaxed);
}

bool zolEventQueue::readinessWanted() const { return waiters.load(ordered) != 0 || handleWanted.load(ordered); }

void zolEventQueue::push(const zolEvent& event) {
    const unsigned int writeAt = tail.load(relaxed);
    if (!slots || writeAt - head.load(std::memory_order_acquire) > mask) {
        ++pendingDropped;
        dropped.fetch_add(1, relaxed);
        return;
    }
    zolEvent& slot = slots[writeAt & mask];
    slot = event;
    slot.dropped = pendingDropped;
    pendingDropped = 0;
    tail.store(writeAt + 1, ordered);
    // Nobody waits and nobody asked for the handle: no system call. An event behind others
    // finds the flag set already, or the consumer that takes the one before sees it.
    if (readinessWanted() && head.load(ordered) == writeAt) zolReadinessSet(readiness);
}

bool zolEventQueue::take(zolEvent& event, bool settle) {
    const Draining held(draining);
    const unsigned int readAt = head.load(relaxed);
    const bool found = slots && readAt != tail.load(ordered);
    if (found) {
        event = slots[readAt & mask];
        head.store(readAt + 1, ordered);
    } else if (settle) {
        zolReadinessReset(readiness);
        if (slots && readAt != tail.load(ordered)) zolReadinessSet(readiness);
    }
    return found;
}

bool zolEventQueue::pop(zolEvent& event) { return take(event, handleWanted.load(ordered)); }

bool zolEventQueue::wait(zolEvent& event, unsigned int timeoutMs) {
    if (!accepting.load(ordered)) return false;
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    // Registered before it looks: a push after the look sees the waiter and sets the flag.
    waiters.fetch_add(1, ordered);
    bool found = false;
    for (;;) {
        found = take(event, true);
        if (found || !accepting.load(ordered)) break;
        const long long left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - clock::now()).count();
        if (left <= 0) break;
        // Rounded up, so that the last sleep does not end just short of the deadline.
        const unsigned long long ms = (static_cast<unsigned long long>(left) + 999) / 1000;
        zolReadinessWait(readiness, ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(ms));
    }
    waiters.fetch_sub(1, ordered);
    return found;
}

intptr_t zolEventQueue::handle() {
    if (!readiness) return -1;
    // Set if events already wait; a push after the store sees it and keeps the flag in step.
    if (!handleWanted.exchange(true, ordered) && head.load(ordered) != tail.load(ordered))
        zolReadinessSet(readiness);
    return zolReadinessHandle(readiness);
}

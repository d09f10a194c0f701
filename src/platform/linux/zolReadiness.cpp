#include "platform/zolReadiness.hpp"

#include <errno.h>
#include <limits.h>
#include <poll.h>

#include <atomic>
#include <new>

#include "platform/linux/zolEventDescriptor.hpp"

// An event of the signals layer: its eventfd is readable while set, and taking what it holds
// resets it however often it was set.
struct zolReadiness {
    zolEvent* event = nullptr;
    std::atomic<unsigned long long> sets{0};
};

zolReadiness* zolReadinessCreate() {
    zolReadiness* readiness = new (std::nothrow) zolReadiness();
    if (!readiness) return nullptr;
    readiness->event = zolEventCreate();
    if (!readiness->event) {
        delete readiness;
        return nullptr;
    }
    return readiness;
}

void zolReadinessClose(zolReadiness* readiness) {
    if (!readiness) return;
    zolEventClose(readiness->event);
    delete readiness;
}

void zolReadinessSet(zolReadiness* readiness) {
    readiness->sets.fetch_add(1, std::memory_order_relaxed);
    zolEventSet(readiness->event);
}

void zolReadinessReset(zolReadiness* readiness) { zolEventTryTake(readiness->event); }

void zolReadinessWait(zolReadiness* readiness, unsigned int timeoutMs) {
    pollfd fd = {zolEventDescriptor(readiness->event), POLLIN, 0};
    const int timeout = timeoutMs > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
    // An interrupted poll returns early; the caller looks again and sleeps what is left.
    poll(&fd, 1, timeout);
}

intptr_t zolReadinessHandle(const zolReadiness* readiness) { return zolEventDescriptor(readiness->event); }

unsigned long long zolReadinessSetCount(const zolReadiness* readiness) {
    return readiness->sets.load(std::memory_order_relaxed);
}

#include "platform/zolReadiness.hpp"

#include <windows.h>

#include <atomic>
#include <new>

// A manual-reset event: waiting on it, the host's wait included, leaves it set.
struct zolReadiness {
    HANDLE event = nullptr;
    std::atomic<unsigned long long> sets{0};
};

zolReadiness* zolReadinessCreate() {
    zolReadiness* readiness = new (std::nothrow) zolReadiness();
    if (!readiness) return nullptr;
    readiness->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!readiness->event) {
        delete readiness;
        return nullptr;
    }
    return readiness;
}

void zolReadinessClose(zolReadiness* readiness) {
    if (!readiness) return;
    CloseHandle(readiness->event);
    delete readiness;
}

void zolReadinessSet(zolReadiness* readiness) {
    readiness->sets.fetch_add(1, std::memory_order_relaxed);
    SetEvent(readiness->event);
}

void zolReadinessReset(zolReadiness* readiness) { ResetEvent(readiness->event); }

void zolReadinessWait(zolReadiness* readiness, unsigned int timeoutMs) {
    // INFINITE is the largest value; anything below it is a limit.
    WaitForSingleObject(readiness->event, timeoutMs == INFINITE ? INFINITE - 1 : timeoutMs);
}

intptr_t zolReadinessHandle(const zolReadiness* readiness) { return reinterpret_cast<intptr_t>(readiness->event); }

unsigned long long zolReadinessSetCount(const zolReadiness* readiness) {
    return readiness->sets.load(std::memory_order_relaxed);
}

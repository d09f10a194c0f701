#include "platform/zolSignals.hpp"

#include <windows.h>

// The handles themselves stand for the objects.
static HANDLE handleOf(zolSemaphore* semaphore) { return reinterpret_cast<HANDLE>(semaphore); }
static HANDLE handleOf(zolEvent* event) { return reinterpret_cast<HANDLE>(event); }

zolSemaphore* zolSemaphoreCreate(unsigned int initialCount, unsigned int maximumCount) {
    return reinterpret_cast<zolSemaphore*>(CreateSemaphoreW(nullptr, static_cast<LONG>(initialCount),
                                                            static_cast<LONG>(maximumCount), nullptr));
}

void zolSemaphoreRelease(zolSemaphore* semaphore) { ReleaseSemaphore(handleOf(semaphore), 1, nullptr); }

void zolSemaphoreClose(zolSemaphore* semaphore) {
    if (semaphore) CloseHandle(handleOf(semaphore));
}

zolEvent* zolEventCreate() { return reinterpret_cast<zolEvent*>(CreateEventW(nullptr, FALSE, FALSE, nullptr)); }

void zolEventSet(zolEvent* event) { SetEvent(handleOf(event)); }

bool zolEventWait(zolEvent* event, unsigned int timeoutMs) {
    return WaitForSingleObject(handleOf(event), timeoutMs) == WAIT_OBJECT_0;
}

void zolEventClose(zolEvent* event) {
    if (event) CloseHandle(handleOf(event));
}

// WaitForMultipleObjects reports the first object in the list that is set, so a pending
// count goes before the event.
bool zolWaitForCountOrEvent(zolSemaphore* semaphore, zolEvent* event) {
    const HANDLE objects[2] = {handleOf(semaphore), handleOf(event)};
    return WaitForMultipleObjects(2, objects, FALSE, INFINITE) == WAIT_OBJECT_0;
}

bool zolEventWaitEither(zolEvent* first, zolEvent* second) {
    const HANDLE objects[2] = {handleOf(first), handleOf(second)};
    return WaitForMultipleObjects(2, objects, FALSE, INFINITE) == WAIT_OBJECT_0;
}

// A counting semaphore and auto-reset events, and the one wait the refill thread sleeps in.
#ifndef ZOL_PLATFORM_SIGNALS_HPP
#define ZOL_PLATFORM_SIGNALS_HPP

struct zolSemaphore;
struct zolEvent;

// A wait with no time limit.
const unsigned int ZOL_WAIT_INFINITE = 0xFFFFFFFFu;

zolSemaphore* zolSemaphoreCreate(unsigned int initialCount, unsigned int maximumCount);
// Adds one count unless the maximum is reached.
void zolSemaphoreRelease(zolSemaphore* semaphore);
void zolSemaphoreClose(zolSemaphore* semaphore);

// An auto-reset event, initially not set.
zolEvent* zolEventCreate();
void zolEventSet(zolEvent* event);
// True when the event was set within timeoutMs; the wait resets it.
bool zolEventWait(zolEvent* event, unsigned int timeoutMs);
void zolEventClose(zolEvent* event);

// Sleeps, with no time limit, until the semaphore has a count (takes it and gives true) or
// the event is set (resets it and gives false). A pending count goes before the event.
bool zolWaitForCountOrEvent(zolSemaphore* semaphore, zolEvent* event);

// Sleeps, with no time limit, until one of two events is set: true for first, false for
// second, resetting the one it gives. first goes before second when both are set.
bool zolEventWaitEither(zolEvent* first, zolEvent* second);

#endif

// A counting semaphore and auto-reset events, with timed waits.
#ifndef ZOL_PLATFORM_SIGNALS_HPP
#define ZOL_PLATFORM_SIGNALS_HPP

struct zolSemaphore;
struct zolEvent;

// A wait with no time limit.
const unsigned int ZOL_WAIT_INFINITE = 0xFFFFFFFFu;

zolSemaphore* zolSemaphoreCreate(unsigned int initialCount, unsigned int maximumCount);
// Adds one count unless the maximum is reached.
void zolSemaphoreRelease(zolSemaphore* semaphore);
// True when a count was taken within timeoutMs.
bool zolSemaphoreWait(zolSemaphore* semaphore, unsigned int timeoutMs);
void zolSemaphoreClose(zolSemaphore* semaphore);

// An auto-reset event, initially not set.
zolEvent* zolEventCreate();
void zolEventSet(zolEvent* event);
// True when the event was set within timeoutMs; the wait resets it.
bool zolEventWait(zolEvent* event, unsigned int timeoutMs);
void zolEventClose(zolEvent* event);

#endif

// The driver's own thread: created held, run at the highest priority, and held and
// released again by its owner.
#ifndef ZOL_PLATFORM_THREAD_HPP
#define ZOL_PLATFORM_THREAD_HPP

struct zolThread;

typedef unsigned int (*zolThreadProc)(void* argument);

// A new thread that does not run until zolThreadResume; null when none could be made.
zolThread* zolThreadCreateHeld(zolThreadProc entry, void* argument, unsigned int* threadId);
// The platform's time-critical level.
void zolThreadSetTimeCritical(zolThread* thread);
// Holding takes effect no later than the thread's next wait or lock.
void zolThreadSuspend(zolThread* thread);
void zolThreadResume(zolThread* thread);
// Releases the handle; the thread must have ended its work.
void zolThreadClose(zolThread* thread);

#endif

// Holding a thread on Linux: a held thread of ours stops at its next wait or lock and
// stays there until released. The driver holds its thread only while it has the lock,
// so the thread can never be stopped inside a callback.
#ifndef ZOL_PLATFORM_LINUX_THREAD_HOLD_HPP
#define ZOL_PLATFORM_LINUX_THREAD_HOLD_HPP

// True on a thread made by zolThreadCreateHeld while its owner holds it.
bool zolCurrentThreadHeld();
// Parks the calling thread while it is held; returns at once on any other thread.
void zolWaitWhileHeld();

#endif

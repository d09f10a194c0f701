// The driver's lock: a plain, non-recursive mutual exclusion.
#ifndef ZOL_PLATFORM_LOCK_HPP
#define ZOL_PLATFORM_LOCK_HPP

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

class zolLock {
public:
    zolLock();
    ~zolLock();
    zolLock(const zolLock&) = delete;
    zolLock& operator=(const zolLock&) = delete;

    void enter();
    void leave();

private:
#ifdef _WIN32
    CRITICAL_SECTION section;
#else
    pthread_mutex_t mutex;
#endif
};

#endif

#include "platform/zolLock.hpp"

#include "platform/linux/zolThreadHold.hpp"

zolLock::zolLock() { pthread_mutex_init(&mutex, nullptr); }

zolLock::~zolLock() { pthread_mutex_destroy(&mutex); }

// A held thread that gets the lock gives it back and waits: holding is decided under
// the lock, so what the holder guards never starts on a held thread.
void zolLock::enter() {
    pthread_mutex_lock(&mutex);
    while (zolCurrentThreadHeld()) {
        pthread_mutex_unlock(&mutex);
        zolWaitWhileHeld();
        pthread_mutex_lock(&mutex);
    }
}

void zolLock::leave() { pthread_mutex_unlock(&mutex); }

// Operations over a whole channel pool, shared by the sound and the music commands.
#ifndef ZOL_POOL_OPERATIONS_HPP
#define ZOL_POOL_OPERATIONS_HPP

#include "zolChannel.hpp"
#include "zolDriver.hpp"

// Applies one state operation to every channel in index order, between two mixing passes.
template <class Channel>
void zolApplyToPool(zolDriver* driver, Channel* pool, unsigned int count, void (zolChannel::*operation)()) {
    driver->enterCriticalSection();
    for (unsigned int i = 0; i < count; ++i) (pool[i].*operation)();
    driver->leaveCriticalSection();
}

template <class Channel>
unsigned int zolCountPlaying(const Channel* pool, unsigned int count) {
    unsigned int playing = 0;
    for (unsigned int i = 0; i < count; ++i) playing += pool[i].playing() ? 1 : 0;
    return playing;
}

#endif

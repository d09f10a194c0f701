// Operations over a whole channel pool, shared by the sound and the music commands.
#ifndef ZOL_POOL_OPERATIONS_HPP
#define ZOL_POOL_OPERATIONS_HPP

#include <atomic>

#include "zolChannel.hpp"
#include "zolConstants.h"
#include "zolDriver.hpp"

// A play command's limit on the channels of one asset, where the asset sets none.
constexpr int zolNoPlaybackLimit = -1;

// The channel a play command starts, or -1; isFree and usesData ask about the channel of an index.
// With ZOL_PLAY_ANY_CHANNEL: without a limit the lowest free channel; with one, the highest free
// channel while fewer than the limit hold the asset's data. With an explicit index: that channel
// when it is free and, with a limit, fewer than the limit channels are busy at all. Called under
// the lock.
template <class IsFree, class UsesData>
int zolChooseChannel(unsigned int count, unsigned int flags, int limit, IsFree isFree, UsesData usesData) {
    if (flags & ZOL_PLAY_ANY_CHANNEL) {
        int chosen = -1;
        int holding = 0;
        for (unsigned int i = 0; i < count; ++i) {
            if (isFree(i)) {
                chosen = static_cast<int>(i);
                if (limit == zolNoPlaybackLimit) break;
            } else if (usesData(i)) {
                ++holding;
            }
        }
        return limit != zolNoPlaybackLimit && holding >= limit ? -1 : chosen;
    }
    const unsigned int index = flags & ZOL_PLAY_CHANNEL_MASK;
    if (index >= count || !isFree(index)) return -1;
    if (limit != zolNoPlaybackLimit) {
        int busy = 0;
        for (unsigned int i = 0; i < count; ++i)
            if (!isFree(i) && ++busy >= limit) return -1;
    }
    return static_cast<int>(index);
}

// A refusal for the limit an asset sets on its playbacks.
constexpr const char* zolLimitRefusal = "sound at its playback limit";

// The texts a pool's refusals name it by.
struct zolPoolRefusals {
    const char* none;    // a pool of no channels
    const char* allBusy; // no channel free
};

// Why zolChooseChannel gave -1 with the same count, flags and channels (under the same lock),
// as a static text.
template <class IsFree>
const char* zolChooseRefusal(const zolPoolRefusals& pool, unsigned int count, unsigned int flags, IsFree isFree) {
    if (count == 0) return pool.none;
    if (!(flags & ZOL_PLAY_ANY_CHANNEL)) {
        const unsigned int index = flags & ZOL_PLAY_CHANNEL_MASK;
        if (index >= count) return "channel index out of range";
        return isFree(index) ? zolLimitRefusal : "channel busy";
    }
    for (unsigned int i = 0; i < count; ++i)
        if (isFree(i)) return zolLimitRefusal;
    return pool.allBusy;
}

// Applies one state operation to every channel in index order, between two mixing passes.
template <class Channel>
void zolApplyToPool(zolDriver* driver, Channel* pool, unsigned int count, void (zolChannel::*operation)()) {
    driver->enterCriticalSection();
    for (unsigned int i = 0; i < count; ++i) (pool[i].*operation)();
    driver->leaveCriticalSection();
}

// Stops every channel in index order between two mixing passes. stop(i, foundStopped) reports
// each playback whose end was not reported yet and stops channel i under the lock held here:
// one still running is stopped by the group command, one found stopped was stopped by a host
// thread since the mixer last looked.
template <class Channel, class Stop>
void zolStopPool(zolDriver* driver, Channel* pool, unsigned int count, Stop stop) {
    driver->enterCriticalSection();
    for (unsigned int i = 0; i < count; ++i) {
        stop(i, !pool[i].playing() && !pool[i].paused());
    }
    driver->leaveCriticalSection();
}

// Playing channels, all of them or those that usesData picks.
template <class Channel, class UsesData>
unsigned int zolCountPlaying(const Channel* pool, unsigned int count, UsesData usesData) {
    unsigned int playing = 0;
    for (unsigned int i = 0; i < count; ++i) playing += pool[i].playing() && usesData(pool[i]) ? 1 : 0;
    return playing;
}

template <class Channel>
unsigned int zolCountPlaying(const Channel* pool, unsigned int count) {
    return zolCountPlaying(pool, count, [](const Channel&) { return true; });
}

// Sets a group's volume (clamped to 64) and hands it to every channel of its pool through
// apply(channel, group).
template <class Channel, class Apply>
void zolSetGroupVolume(std::atomic<unsigned int>& groupVolume, unsigned int v, Channel* pool, unsigned int count,
                       Apply apply) {
    const unsigned int group = v > 64 ? 64 : v;
    groupVolume.store(group, std::memory_order_relaxed);
    for (unsigned int i = 0; i < count; ++i) apply(pool[i], group);
}

#endif

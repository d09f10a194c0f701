#include "speaker/zolEventQueue.hpp"

#include <new>

zolEventQueue::~zolEventQueue() { release(); }

bool zolEventQueue::allocate(unsigned int capacity) {
    release();
    unsigned int size = 1;
    while (size < capacity && size < 0x40000000u) size <<= 1;
    slots = new (std::nothrow) zolEvent[size];
    if (!slots) return false;
    mask = size - 1;
    return true;
}

void zolEventQueue::release() {
    delete[] slots;
    slots = nullptr;
    mask = 0;
    head.store(0, std::memory_order_relaxed);
    tail.store(0, std::memory_order_relaxed);
    pendingDropped = 0;
    dropped.store(0, std::memory_order_relaxed);
}

void zolEventQueue::push(const zolEvent& event) {
    const unsigned int writeAt = tail.load(std::memory_order_relaxed);
    if (!slots || writeAt - head.load(std::memory_order_acquire) > mask) {
        ++pendingDropped;
        dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    zolEvent& slot = slots[writeAt & mask];
    slot = event;
    slot.dropped = pendingDropped;
    pendingDropped = 0;
    tail.store(writeAt + 1, std::memory_order_release);
}

bool zolEventQueue::pop(zolEvent& event) {
    while (draining.test_and_set(std::memory_order_acquire)) {
    }
    const unsigned int readAt = head.load(std::memory_order_relaxed);
    const bool found = slots && readAt != tail.load(std::memory_order_acquire);
    if (found) {
        event = slots[readAt & mask];
        head.store(readAt + 1, std::memory_order_release);
    }
    draining.clear(std::memory_order_release);
    return found;
}

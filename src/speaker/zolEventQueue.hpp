// The bounded queue of ended playbacks: one producer, which always runs under the driver's
// lock (the mixer or a play or group command), and host threads that drain it.
#ifndef ZOL_EVENT_QUEUE_HPP
#define ZOL_EVENT_QUEUE_HPP

#include <atomic>

#include "zolEvent.h"

class zolEventQueue {
public:
    zolEventQueue() = default;
    ~zolEventQueue();
    zolEventQueue(const zolEventQueue&) = delete;
    zolEventQueue& operator=(const zolEventQueue&) = delete;

    // Room for at least capacity events, allocated here and never again; false when out of
    // memory. Empties the queue and its counts.
    bool allocate(unsigned int capacity);
    // Frees the room; later pushes are counted as dropped, pops find nothing.
    void release();

    // Producer: never blocks or allocates. A full queue counts the event instead; the next
    // event that fits carries that count.
    void push(const zolEvent& event);
    // Consumers, from any host thread: the oldest event, false when there is none.
    bool pop(zolEvent& event);
    unsigned long long droppedTotal() const { return dropped.load(std::memory_order_relaxed); }

private:
    zolEvent* slots = nullptr;
    unsigned int mask = 0; // capacity - 1, a power of two less one
    std::atomic<unsigned int> head{0}; // next slot to read
    std::atomic<unsigned int> tail{0}; // next slot to write
    unsigned int pendingDropped = 0;   // the producer's own count since its last push
    std::atomic<unsigned long long> dropped{0};
    // Several host threads may drain at once; only they wait on this, never the producer.
    std::atomic_flag draining = ATOMIC_FLAG_INIT;
};

#endif

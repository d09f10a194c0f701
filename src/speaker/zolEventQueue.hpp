// The bounded queue of ended playbacks: one producer, which always runs under the driver's
// lock (the mixer or a play or group command), and host threads that drain it or sleep until
// it has something. The queue lives as long as its speaker; allocate and release open and
// close it.
#ifndef ZOL_EVENT_QUEUE_HPP
#define ZOL_EVENT_QUEUE_HPP

#include <stdint.h>

#include <atomic>

#include "zolEvent.h"

struct zolReadiness;

class zolEventQueue {
public:
    // Makes the readiness flag that waiters sleep on.
    zolEventQueue();
    ~zolEventQueue();
    zolEventQueue(const zolEventQueue&) = delete;
    zolEventQueue& operator=(const zolEventQueue&) = delete;

    // Room for at least capacity events, allocated here and never again, and opens the queue;
    // false when out of memory or without a readiness flag. Empties the queue and its counts.
    bool allocate(unsigned int capacity);
    // Closes the queue: wakes every waiter and returns once they have left, then frees the
    // room. Later pushes are counted as dropped, pops find nothing.
    void release();

    // Producer: never blocks or allocates. A full queue counts the event instead; the next
    // event that fits carries that count. It makes a system call only to wake a registered
    // waiter or to keep an asked-for handle in step, once for an event that finds the queue empty.
    void push(const zolEvent& event);
    // Consumers, from any host thread: the oldest event, false when there is none.
    bool pop(zolEvent& event);
    // The same, sleeping up to timeoutMs for an event; false on timeout or once closed.
    bool wait(zolEvent& event, unsigned int timeoutMs);
    // The readiness flag's descriptor or HANDLE, -1 without one. From the first call on, the
    // flag is set while events wait: pushes and pops keep it in step.
    intptr_t handle();
    unsigned long long droppedTotal() const { return dropped.load(std::memory_order_relaxed); }

private:
    friend struct zolTestAccess;
    // The oldest event; with settle, one that finds none resets the flag, then sets it again
    // when an event arrived meanwhile, so that a reset never hides one.
    bool take(zolEvent& event, bool settle);
    bool readinessWanted() const;

    zolEvent* slots = nullptr;
    unsigned int mask = 0; // capacity - 1, a power of two less one
    // The order between the producer's tail and the consumers' head, waiters and wanted flag
    // is sequentially consistent: each side stores its own, then loads the other's.
    std::atomic<unsigned int> head{0}; // next slot to read
    std::atomic<unsigned int> tail{0}; // next slot to write
    unsigned int pendingDropped = 0;   // the producer's own count since its last push
    std::atomic<unsigned long long> dropped{0};
    // Several host threads may drain at once; only they wait on this, never the producer.
    std::atomic_flag draining = ATOMIC_FLAG_INIT;
    zolReadiness* readiness;
    std::atomic<bool> accepting{false}; // between allocate and release
    std::atomic<unsigned int> waiters{0};
    std::atomic<bool> handleWanted{false};
};

#endif

#include "platform/zolThread.hpp"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/linux/zolThreadHold.hpp"

struct zolThread {
    zolThreadProc entry;
    void* argument;
    std::atomic<bool> held{true};
    std::mutex gate;
    std::condition_variable released;
    std::thread worker;
};

static thread_local zolThread* currentThread = nullptr;

static std::atomic<unsigned int> lastThreadId{0};

bool zolCurrentThreadHeld() { return currentThread && currentThread->held.load(); }

void zolWaitWhileHeld() {
    zolThread* self = currentThread;
    if (!self) return;
    std::unique_lock<std::mutex> lock(self->gate);
    self->released.wait(lock, [self] { return !self->held.load(); });
}

static void runThread(zolThread* thread) {
    currentThread = thread;
    zolWaitWhileHeld();
    thread->entry(thread->argument);
}

zolThread* zolThreadCreateHeld(zolThreadProc entry, void* argument, unsigned int* threadId) {
    zolThread* thread = new (std::nothrow) zolThread();
    if (!thread) return nullptr;
    thread->entry = entry;
    thread->argument = argument;
    try {
        thread->worker = std::thread(runThread, thread);
    } catch (const std::system_error&) {
        delete thread;
        return nullptr;
    }
    if (threadId) *threadId = ++lastThreadId;
    return thread;
}

// Real-time scheduling needs a right most processes lack; the thread then keeps its priority.
void zolThreadSetTimeCritical(zolThread* thread) {
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(thread->worker.native_handle(), SCHED_FIFO, &param);
}

void zolThreadSuspend(zolThread* thread) {
    std::lock_guard<std::mutex> lock(thread->gate);
    thread->held.store(true);
}

void zolThreadResume(zolThread* thread) {
    std::lock_guard<std::mutex> lock(thread->gate);
    thread->held.store(false);
    thread->released.notify_all();
}

void zolThreadClose(zolThread* thread) {
    if (!thread) return;
    if (thread->worker.joinable()) thread->worker.join();
    delete thread;
}

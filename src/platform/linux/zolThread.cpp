#include "platform/zolThread.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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
    bool raisePriority = false; // applied by the thread itself when first released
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
    bool raise;
    {
        std::lock_guard<std::mutex> lock(thread->gate);
        raise = thread->raisePriority;
    }
    // A nice value is per kernel thread: only the thread itself knows its id.
    if (raise) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -20);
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

// The top of the ordinary range, as the platform's time-critical level is above every
// normal thread but below real time. Without the right to raise it the thread keeps its level.
void zolThreadSetTimeCritical(zolThread* thread) {
    std::lock_guard<std::mutex> lock(thread->gate);
    thread->raisePriority = true;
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

#include "platform/zolThread.hpp"

#include <windows.h>

#include <new>

struct zolThread {
    HANDLE handle;
    zolThreadProc entry;
    void* argument;
};

static DWORD WINAPI startThread(LPVOID parameter) {
    zolThread* thread = static_cast<zolThread*>(parameter);
    return thread->entry(thread->argument);
}

zolThread* zolThreadCreateHeld(zolThreadProc entry, void* argument, unsigned int* threadId) {
    zolThread* thread = new (std::nothrow) zolThread();
    if (!thread) return nullptr;
    thread->entry = entry;
    thread->argument = argument;
    DWORD id = 0;
    thread->handle = CreateThread(nullptr, 0, &startThread, thread, CREATE_SUSPENDED, &id);
    if (!thread->handle) {
        delete thread;
        return nullptr;
    }
    if (threadId) *threadId = id;
    return thread;
}

void zolThreadSetTimeCritical(zolThread* thread) { SetThreadPriority(thread->handle, THREAD_PRIORITY_TIME_CRITICAL); }

void zolThreadSuspend(zolThread* thread) { SuspendThread(thread->handle); }

void zolThreadResume(zolThread* thread) { ResumeThread(thread->handle); }

// The thread may still be on its way out after its last act; it has left our code only
// once its handle is signalled.
void zolThreadClose(zolThread* thread) {
    if (!thread) return;
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

#include "zolWinMM.hpp"

#include <stdio.h>
#include <string.h>

#include <new>

#include "driver/zolAudioFormat.hpp"
#include "driver/zolWaveRing.hpp"
#include "platform/zolLock.hpp"
#include "platform/zolSignals.hpp"
#include "platform/zolThread.hpp"
#include "platform/zolWaveOut.hpp"

static char* copyName(const char* name) {
    if (!name || !*name) return nullptr;
    const size_t length = strlen(name) + 1;
    char* copy = new (std::nothrow) char[length];
    if (copy) memcpy(copy, name, length);
    return copy;
}

zolWinMM::zolWinMM() : zolWinMM(nullptr) {}

zolWinMM::zolWinMM(const char* device) : zolWinMM(device, ZOL_BLOCK_MS) {}

bool zolWinMM::onNullDevice() const { return opened && zolWaveOutIsSilent(device); }

unsigned int zolWinMM::blockLength() const { return blockMs; }

unsigned int zolWinMM::bufferLength() const {
    if (!opened) return 0;
    const unsigned long long frames = static_cast<unsigned long long>(totalBytes) / frameBytes;
    return static_cast<unsigned int>(frames * 1000u / spec.rate);
}

unsigned int zolWinMM::underruns() const { return opened ? zolWaveOutUnderruns(device) : 0; }

const char* zolWinMM::refusal() const { return refusalText; }

unsigned int zolWinMM::outputDevice(char* name, unsigned int size) const {
    char now[128] = "";
    if (opened) zolWaveOutName(device, now, sizeof now);
    if (size > 0) snprintf(name, size, "%s", now);
    return static_cast<unsigned int>(strlen(now));
}

int zolWinMM::switchDevice(const char* name) {
    if (!opened) return ZOL_ERROR_NOT_OPEN;
    const zolPcmFormat waveFormat = zolWaveFormatOf(spec);
    if (zolWaveOutSwitch(device, name, &waveFormat, bufferBytes, refusalText, sizeof refusalText) != 0)
        return ZOL_ERROR_INVALID;
    char* copy = copyName(name);
    if (name && *name && !copy) return ZOL_OK; // playing there all the same; a later open keeps the old name
    delete[] deviceName;
    deviceName = copy;
    return ZOL_OK;
}

unsigned int zolWinMM::deviceMoves() const { return opened ? zolWaveOutMoves(device) : 0; }

// Notes why open fails and gives its result.
int zolWinMM::refuse(int result, const char* why) {
    snprintf(refusalText, sizeof refusalText, "%s", why);
    return result;
}

zolWinMM::zolWinMM(const char* device, unsigned int blockMs)
    : deviceName(copyName(device)), device(nullptr), headers(nullptr), bufferCount(0), nextBuffer(0),
      thread(nullptr), threadId(0), threadDoneEvent(nullptr), stopEvent(nullptr), wakeEvent(nullptr), doneSemaphore(nullptr),
      criticalSection(new (std::nothrow) zolLock()), spec(), bufferMemory(nullptr), frameBytes(0), bufferBytes(0), totalBytes(0),
      callback(nullptr), userData(nullptr), opened(false), suspended(true), blockMs(zolClampBlockMs(blockMs)),
      closingSuspended(false), idleAsked(false), idle(false), refusalText() {}

// Everything else belongs to close(), which the owner calls first.
zolWinMM::~zolWinMM() {
    delete criticalSection;
    delete[] deviceName;
}

int zolWinMM::open(const AudioSpec* requested, unsigned int bufferFrames, AudioCallback cb, void* user) {
    if (opened) return refuse(ZOL_ERROR_ALREADY_OPEN, "already open");
    if (!requested || !cb) return refuse(ZOL_ERROR_INVALID, requested ? "no callback given" : "no format given");
    callback = cb;
    userData = user;
    spec = *requested;
    if (zolValidateSpec(&spec) != ZOL_OK) return refuse(ZOL_ERROR_INVALID, zolSpecRefusal(&spec));
    // The lock lives as long as the driver, so no failure after the thread exists can leave
    // a held thread behind; without it (out of memory at construction) nothing opens.
    if (!criticalSection) return refuse(ZOL_ERROR_NO_MEMORY, "out of memory");

    const zolRingGeometry ring = zolComputeRingGeometry(spec, bufferFrames, blockMs);
    bufferCount = ring.bufferCount;
    frameBytes = ring.frameBytes;
    bufferBytes = ring.bufferBytes;
    totalBytes = ring.totalBytes;
    nextBuffer = 0;
    // At rates so low that a block would hold no frame the ring would spin.
    if (bufferBytes == 0) return refuse(ZOL_ERROR_INVALID, "unsupported format: too few frames a second for a block");

    bufferMemory = new (std::nothrow) unsigned char[totalBytes];
    if (!bufferMemory) return refuse(ZOL_ERROR_NO_MEMORY, "out of memory");
    memset(bufferMemory, zolSilenceByte(spec), totalBytes);

    // The device may report a block finished as soon as it has one. The events are made
    // before the device too: on Linux all four are file descriptors, which a process can
    // run out of, and the device needs less once they are there.
    doneSemaphore = zolSemaphoreCreate(0, bufferCount + 1);
    threadDoneEvent = zolEventCreate();
    stopEvent = zolEventCreate();
    wakeEvent = zolEventCreate();
    const zolPcmFormat waveFormat = zolWaveFormatOf(spec);
    const bool waitsMade = doneSemaphore && threadDoneEvent && stopEvent && wakeEvent;
    if (!waitsMade || zolWaveOutOpen(&device, deviceName, &waveFormat, bufferBytes, &zolWinMM::waveOutProc, this,
                                     refusalText, sizeof refusalText) != 0) {
        device = nullptr;
        releaseEvents();
        zolSemaphoreClose(doneSemaphore);
        doneSemaphore = nullptr;
        delete[] bufferMemory;
        bufferMemory = nullptr;
        if (!waitsMade) return refuse(ZOL_ERROR_NO_MEMORY, "no memory or file descriptor left for the refill thread");
        return ZOL_ERROR_INVALID;
    }

    headers = new (std::nothrow) zolWaveBlock[bufferCount];
    if (!headers) {
        releaseEvents();
        releaseDevice();
        return refuse(ZOL_ERROR_NO_MEMORY, "out of memory");
    }
    for (unsigned int i = 0; i < bufferCount; ++i) {
        zolWaveBlockReset(&headers[i], bufferMemory + i * bufferBytes, bufferBytes);
        zolWaveOutPrepareHeader(device, &headers[i]);
        zolWaveOutWrite(device, &headers[i]);
    }

    thread = zolThreadCreateHeld(&zolWinMM::waveThreadProc, this, &threadId);
    if (!thread) {
        releaseEvents();
        releaseDevice();
        return refuse(ZOL_ERROR_NO_THREAD, "could not start the refill thread");
    }
    zolThreadSetTimeCritical(thread);

    opened = true;
    suspended = true;
    closingSuspended = false;
    idleAsked = idle = false;
    refusalText[0] = '\0'; // the default device may have refused before the null device took over
    return ZOL_OK;
}

int zolWinMM::close() {
    if (!opened) return ZOL_ERROR_NOT_OPEN;

    // The refill thread may need the lock to finish its block, so it is held only here.
    // Holding the output bounds the blocks still to refill: a device that finishes blocks
    // faster than the thread's poll would otherwise keep it from ever seeing the stop.
    criticalSection->enter();
    zolWaveOutPause(device);
    closingSuspended = suspended;
    zolEventSet(stopEvent);
    criticalSection->leave();

    // A held thread must run again to see the request; the device stays paused.
    if (suspended) zolThreadResume(thread);
    zolEventWait(threadDoneEvent, ZOL_WAIT_INFINITE);

    releaseEvents();
    zolThreadClose(thread);
    thread = nullptr;

    releaseDevice();

    opened = false;
    return ZOL_OK;
}

void zolWinMM::releaseEvents() {
    zolEventClose(stopEvent);
    zolEventClose(threadDoneEvent);
    zolEventClose(wakeEvent);
    stopEvent = nullptr;
    threadDoneEvent = nullptr;
    wakeEvent = nullptr;
}

// Hands back every queued block, closes the device, frees the ring and the semaphore.
void zolWinMM::releaseDevice() {
    zolWaveOutReset(device);
    if (headers) {
        for (unsigned int i = 0; i < bufferCount; ++i) zolWaveOutUnprepareHeader(device, &headers[i]);
    }
    zolWaveOutClose(device);
    device = nullptr;
    delete[] headers;
    headers = nullptr;
    delete[] bufferMemory;
    bufferMemory = nullptr;
    zolSemaphoreClose(doneSemaphore);
    doneSemaphore = nullptr;
}

void zolWinMM::enterCriticalSection() {
    if (opened) criticalSection->enter();
}

void zolWinMM::leaveCriticalSection() {
    if (opened) criticalSection->leave();
}

// Under the lock, so the thread is never held inside a callback.
void zolWinMM::suspend() {
    if (suspended || !opened) return;
    criticalSection->enter();
    zolWaveOutPause(device);
    zolThreadSuspend(thread);
    criticalSection->leave();
    suspended = true;
}

void zolWinMM::resume() {
    if (!suspended || !opened) return;
    criticalSection->enter();
    zolThreadResume(thread);
    zolWaveOutRestart(device);
    criticalSection->leave();
    suspended = false;
}

// The device's context only counts finished blocks.
void zolWinMM::waveOutProc(zolWaveDevice*, unsigned int message, void* instance) {
    if (instance && message == ZOL_WOM_DONE) zolSemaphoreRelease(static_cast<zolWinMM*>(instance)->doneSemaphore);
}

unsigned int zolWinMM::waveThreadProc(void* argument) {
    if (!argument) return 0;
    zolWinMM* driver = static_cast<zolWinMM*>(argument);
    // One sleep for both: a finished block or the stop. A stop is seen only once no finished
    // block is waiting, so pending blocks are refilled first.
    while (zolWaveOutWaitForDone(driver->device, driver->doneSemaphore, driver->stopEvent)) {
        driver->refillNextBlock();
        if (driver->idleAsked && !driver->sleepWhileIdle()) break;
    }
    zolEventSet(driver->threadDoneEvent);
    return 0;
}

// Blocks finish in the order written, so the one at nextBuffer is the oldest finished.
void zolWinMM::refillNextBlock() {
    enterCriticalSection();
    // A suspended driver never calls back, not even while close ends its thread: blocks
    // that finished meanwhile are left to close, which hands them all back.
    if (closingSuspended) {
        leaveCriticalSection();
        return;
    }
    zolWaveBlock* header = &headers[nextBuffer];
    unsigned char* data = zolWaveBlockData(header);
    const unsigned int length = zolWaveBlockLength(header);
    callback(userData, data, static_cast<int>(length));
    zolWaveOutUnprepareHeader(device, header);
    zolWaveBlockReset(header, data, length);
    zolWaveOutPrepareHeader(device, header);
    zolWaveOutWrite(device, header);
    nextBuffer = nextBuffer + 1;
    if (nextBuffer == bufferCount) nextBuffer = 0;
    leaveCriticalSection();
}

void zolWinMM::idleAfterThisBlock() {
    idleAsked = true;
    idle = true;
}

// One event a pause: the first waker ends it, later ones find it over.
void zolWinMM::wakeFromIdle() {
    if (!idle) return;
    idle = false;
    zolEventSet(wakeEvent);
}

// Every queued block comes back at once (they are silent), so that nothing is left to play
// and, once woken, the first block mixed is the first one heard. False on the stop.
bool zolWinMM::sleepWhileIdle() {
    idleAsked = false;
    zolWaveOutReset(device);
    return zolEventWaitEither(wakeEvent, stopEvent);
}

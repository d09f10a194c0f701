#include "platform/zolWaveOut.hpp"

#include <string.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/linux/zolWaveSink.hpp"

// The device: a queue of written blocks that its own thread hands to the sink one after
// the other. A block is finished once the sink has taken it; the done notice follows.
struct zolWaveDevice {
    zolWaveSink* sink = nullptr;
    zolWaveOutProc proc = nullptr;
    void* instance = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable resetDone;
    zolWaveBlock* head = nullptr;
    zolWaveBlock* tail = nullptr;
    bool paused = false;
    bool sinkPaused = false;
    bool resetRequested = false;
    bool closing = false;
    std::thread worker;
};

void zolWaveBlockReset(zolWaveBlock* block, unsigned char* data, unsigned int length) {
    *block = zolWaveBlock();
    block->data = data;
    block->length = length;
}

unsigned char* zolWaveBlockData(const zolWaveBlock* block) { return block->data; }

unsigned int zolWaveBlockLength(const zolWaveBlock* block) { return block->length; }

// Notices go out without the device's mutex: the receiver may write the next block at once.
static void reportDone(zolWaveDevice* device, zolWaveBlock* block) {
    while (block) {
        zolWaveBlock* next = block->next;
        block->next = nullptr;
        device->proc(device, ZOL_WOM_DONE, device->instance);
        block = next;
    }
}

static void runDevice(zolWaveDevice* device) {
    std::unique_lock<std::mutex> lock(device->mutex);
    for (;;) {
        device->wake.wait(lock, [device] {
            return device->closing || device->resetRequested || device->paused != device->sinkPaused ||
                   (!device->paused && device->head);
        });
        if (device->resetRequested) {
            zolWaveBlock* handedBack = device->head;
            device->head = device->tail = nullptr;
            lock.unlock();
            device->sink->drop();
            reportDone(device, handedBack);
            lock.lock();
            device->resetRequested = false;
            device->resetDone.notify_all();
            continue;
        }
        if (device->closing) return;
        if (device->paused != device->sinkPaused) {
            device->sinkPaused = device->paused;
            lock.unlock();
            device->sink->pause(device->sinkPaused);
            lock.lock();
            continue;
        }
        zolWaveBlock* block = device->head;
        device->head = block->next;
        if (!device->head) device->tail = nullptr;
        block->next = nullptr;
        lock.unlock();
        device->sink->play(block->data, block->length);
        reportDone(device, block);
        lock.lock();
    }
}

static zolWaveSink* openSink(const char* name, const zolPcmFormat& format) {
    if (name && strcmp(name, "null") == 0) return zolOpenNullSink(format);
#ifdef ZOL_HAVE_ALSA
    if (!name) {
        zolWaveSink* sink = zolOpenAlsaSink("default", format);
        return sink ? sink : zolOpenNullSink(format);
    }
    return zolOpenAlsaSink(name, format);
#else
    return name ? nullptr : zolOpenNullSink(format);
#endif
}

int zolWaveOutOpen(zolWaveDevice** result, const char* name, const zolPcmFormat* format, zolWaveOutProc proc,
                   void* instance) {
    zolWaveDevice* device = new (std::nothrow) zolWaveDevice();
    if (!device) return -1;
    device->sink = openSink(name && *name ? name : nullptr, *format);
    if (!device->sink) {
        delete device;
        return -1;
    }
    device->proc = proc;
    device->instance = instance;
    try {
        device->worker = std::thread(runDevice, device);
    } catch (const std::system_error&) {
        delete device->sink;
        delete device;
        return -1;
    }
    *result = device;
    return 0;
}

// Blocks here need no preparation: the device reads them where they are.
void zolWaveOutPrepareHeader(zolWaveDevice*, zolWaveBlock*) {}

void zolWaveOutWrite(zolWaveDevice* device, zolWaveBlock* block) {
    std::lock_guard<std::mutex> lock(device->mutex);
    block->next = nullptr;
    if (device->tail) device->tail->next = block;
    else device->head = block;
    device->tail = block;
    device->wake.notify_one();
}

void zolWaveOutUnprepareHeader(zolWaveDevice*, zolWaveBlock*) {}

static void setPaused(zolWaveDevice* device, bool paused) {
    std::lock_guard<std::mutex> lock(device->mutex);
    device->paused = paused;
    device->wake.notify_one();
}

void zolWaveOutPause(zolWaveDevice* device) { setPaused(device, true); }

void zolWaveOutRestart(zolWaveDevice* device) { setPaused(device, false); }

// Returns once every block queued before it has had its notice.
void zolWaveOutReset(zolWaveDevice* device) {
    std::unique_lock<std::mutex> lock(device->mutex);
    device->resetRequested = true;
    device->wake.notify_one();
    device->resetDone.wait(lock, [device] { return !device->resetRequested; });
}

void zolWaveOutClose(zolWaveDevice* device) {
    {
        std::lock_guard<std::mutex> lock(device->mutex);
        device->closing = true;
        device->wake.notify_one();
    }
    device->worker.join();
    delete device->sink;
    delete device;
}

// The sink is chosen at open and kept until close.
bool zolWaveOutIsSilent(const zolWaveDevice* device) { return device->sink->silent(); }

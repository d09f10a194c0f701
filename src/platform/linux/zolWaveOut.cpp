#include "platform/zolWaveOut.hpp"

#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/linux/zolWaveSink.hpp"

// The device: a queue of written blocks that its own thread hands to the sink one after
// the other. A block is finished once the sink has taken it; the done notice follows.
// A sink that fails for good is replaced by the null device, so the ring keeps turning.
struct zolWaveDevice {
    zolWaveSink* sink = nullptr;
    zolWaveSink* failedSink = nullptr;
    zolWaveSink* fallback = nullptr; // made at open, so a failure needs no allocation
    std::atomic<bool> silent{false};
    std::atomic<unsigned int> underruns{0};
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

// The block goes out through the sink; if the sink is gone for good, through the null device.
static void playBlock(zolWaveDevice* device, const zolWaveBlock* block, bool afterWait) {
    const zolSinkResult result = device->sink->play(block->data, block->length, afterWait);
    if (result == zolSinkResult::underrun) device->underruns.fetch_add(1);
    if (result != zolSinkResult::failed || !device->fallback) return;
    device->failedSink = device->sink;
    device->sink = device->fallback;
    device->fallback = nullptr;
    device->silent.store(true);
    device->sink->play(block->data, block->length, false);
}

static void runDevice(zolWaveDevice* device) {
    std::unique_lock<std::mutex> lock(device->mutex);
    bool afterWait = false;
    for (;;) {
        // Playing, and nothing to play: whatever comes next comes after a wait.
        if (!device->paused && !device->sinkPaused && !device->head) afterWait = true;
        device->wake.wait(lock, [device] {
            return device->closing || device->resetRequested || device->paused != device->sinkPaused ||
                   (!device->paused && device->head);
        });
        if (device->resetRequested) {
            zolWaveBlock* handedBack = device->head;
            device->head = device->tail = nullptr;
            lock.unlock();
            device->sink->drop();
            afterWait = false;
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
            afterWait = false;
            lock.lock();
            continue;
        }
        zolWaveBlock* block = device->head;
        device->head = block->next;
        if (!device->head) device->tail = nullptr;
        block->next = nullptr;
        lock.unlock();
        playBlock(device, block, afterWait);
        afterWait = false;
        reportDone(device, block);
        lock.lock();
    }
}

namespace {
struct RegisteredSink {
    char name[32];
    zolWaveSinkFactory factory;
    void* context;
};
std::mutex registryMutex;
RegisteredSink registry[4];
} // namespace

bool zolWaveSinkRegister(const char* name, zolWaveSinkFactory factory, void* context) {
    if (!name || strlen(name) >= sizeof registry[0].name) return false;
    std::lock_guard<std::mutex> lock(registryMutex);
    RegisteredSink* place = nullptr;
    for (RegisteredSink& entry : registry) {
        if (entry.factory && strcmp(entry.name, name) == 0) place = &entry;
        else if (!entry.factory && !place) place = &entry;
    }
    if (!place) return factory == nullptr;
    strcpy(place->name, name);
    place->factory = factory;
    place->context = context;
    return true;
}

// Null when the name is not registered; *found tells the two nulls apart.
static zolWaveSink* openRegisteredSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes,
                                       bool* found) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (const RegisteredSink& entry : registry) {
        if (entry.factory && strcmp(entry.name, name) == 0) {
            *found = true;
            return entry.factory(entry.context, format, blockBytes);
        }
    }
    *found = false;
    return nullptr;
}

static zolWaveSink* openSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes) {
    if (name) {
        bool registered = false;
        zolWaveSink* sink = openRegisteredSink(name, format, blockBytes, &registered);
        if (registered) return sink;
        if (strcmp(name, "null") == 0) return zolOpenNullSink(format);
    }
#ifdef ZOL_HAVE_ALSA
    if (!name) {
        zolWaveSink* sink = zolOpenAlsaSink("default", format, blockBytes);
        return sink ? sink : zolOpenNullSink(format);
    }
    return zolOpenAlsaSink(name, format, blockBytes);
#else
    return name ? nullptr : zolOpenNullSink(format);
#endif
}

static void deleteSinks(zolWaveDevice* device) {
    delete device->sink;
    delete device->failedSink;
    delete device->fallback;
}

int zolWaveOutOpen(zolWaveDevice** result, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                   zolWaveOutProc proc, void* instance) {
    zolWaveDevice* device = new (std::nothrow) zolWaveDevice();
    if (!device) return -1;
    device->sink = openSink(name && *name ? name : nullptr, *format, blockBytes);
    if (!device->sink) {
        delete device;
        return -1;
    }
    device->silent.store(device->sink->silent());
    if (!device->silent.load()) device->fallback = zolOpenNullSink(*format);
    device->proc = proc;
    device->instance = instance;
    try {
        device->worker = std::thread(runDevice, device);
    } catch (const std::system_error&) {
        deleteSinks(device);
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
    deleteSinks(device);
    delete device;
}

// From a sink's failure on, the device plays on the null device.
bool zolWaveOutIsSilent(const zolWaveDevice* device) { return device->silent.load(); }

unsigned int zolWaveOutUnderruns(const zolWaveDevice* device) { return device->underruns.load(); }

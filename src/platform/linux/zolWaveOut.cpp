#include "platform/zolWaveOut.hpp"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/linux/zolWaveDevice.hpp"
#include "platform/linux/zolWaveSink.hpp"

void zolWaveBlockReset(zolWaveBlock* block, unsigned char* data, unsigned int length) {
    *block = zolWaveBlock();
    block->data = data;
    block->length = length;
}

unsigned char* zolWaveBlockData(const zolWaveBlock* block) { return block->data; }

unsigned int zolWaveBlockLength(const zolWaveBlock* block) { return block->length; }

void zolRefuse(const zolDeviceRequest& request, const char* format, ...) {
    if (!request.refusal || request.refusalSize == 0) return;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(request.refusal, request.refusalSize, format, arguments);
    va_end(arguments);
}

// Which device a name opens: a registered one, "null", or an ALSA PCM; the default device is
// ALSA's default, or the null device where there is no card.
static zolWaveDevice* openDevice(const char* name, const zolDeviceRequest& request) {
    zolWaveDevice* device = nullptr;
    if (name && zolOpenRegisteredDevice(name, request, &device)) {
        if (!device && request.refusal && !*request.refusal) zolRefuse(request, "device %s refused to open", name);
        return device;
    }
    if (name && strcmp(name, "null") == 0) return zolOpenNullDevice(request, nullptr);
#ifdef ZOL_HAVE_ALSA
    zolWaveSink* sink = zolOpenAlsaSink(name ? name : "default", request);
    if (sink) return zolOpenSinkDevice(request, sink);
    if (name) return nullptr;
#else
    if (name) {
        zolRefuse(request, "no device %s: this build plays only on the null device", name);
        return nullptr;
    }
#endif
    return zolOpenNullDevice(request, nullptr);
}

int zolWaveOutOpen(zolWaveDevice** result, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                   zolWaveOutProc proc, void* instance, char* refusal, unsigned int refusalSize) {
    if (refusal && refusalSize > 0) *refusal = '\0';
    const zolDeviceRequest request = {*format, blockBytes, proc, instance, refusal, refusalSize};
    zolWaveDevice* device = openDevice(name && *name ? name : nullptr, request);
    if (!device) return -1;
    *result = device;
    return 0;
}

// Blocks here need no preparation: the device reads them where they are.
void zolWaveOutPrepareHeader(zolWaveDevice*, zolWaveBlock*) {}

void zolWaveOutWrite(zolWaveDevice* device, zolWaveBlock* block) { device->write(block); }

void zolWaveOutUnprepareHeader(zolWaveDevice*, zolWaveBlock*) {}

void zolWaveOutPause(zolWaveDevice* device) { device->pause(true); }

void zolWaveOutRestart(zolWaveDevice* device) { device->pause(false); }

void zolWaveOutReset(zolWaveDevice* device) { device->reset(); }

void zolWaveOutClose(zolWaveDevice* device) { delete device; }

bool zolWaveOutWaitForDone(zolWaveDevice* device, zolSemaphore* doneSemaphore, zolEvent* stopEvent) {
    return device->waitForDone(doneSemaphore, stopEvent);
}

bool zolWaveOutIsSilent(const zolWaveDevice* device) { return device->silent(); }

unsigned int zolWaveOutUnderruns(const zolWaveDevice* device) { return device->underruns(); }

#include "platform/zolWaveOut.hpp"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/linux/zolDeviceChoice.hpp"
#include "platform/linux/zolWaveDevice.hpp"
#include "platform/linux/zolWaveSink.hpp"

void zolWaveBlockReset(zolWaveBlock* block, unsigned char* data, unsigned int length) {
    *block = zolWaveBlock();
    block->data = data;
    block->length = length;
}

unsigned char* zolWaveBlockData(const zolWaveBlock* block) { return block->data; }

unsigned int zolWaveBlockLength(const zolWaveBlock* block) { return block->length; }

void zolCopyName(char* out, unsigned int size, const char* text) {
    if (size > 0) snprintf(out, size, "%s", text);
}

bool zolWaveDevice::switchTo(zolWaveSink* sink, zolSinkChoices* choices, unsigned int) {
    delete sink;
    delete choices;
    return false;
}

void zolRefuse(const zolDeviceRequest& request, const char* format, ...) {
    if (!request.refusal || request.refusalSize == 0) return;
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(request.refusal, request.refusalSize, format, arguments);
    va_end(arguments);
}

int zolWaveOutOpen(zolWaveDevice** result, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                   zolWaveOutProc proc, void* instance, char* refusal, unsigned int refusalSize) {
    if (refusal && refusalSize > 0) *refusal = '\0';
    const zolDeviceRequest request = {*format, blockBytes, proc, instance, refusal, refusalSize};
    zolWaveDevice* device = zolOpenChosenDevice(name && *name ? name : nullptr, request);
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

int zolWaveOutSwitch(zolWaveDevice* device, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                     char* refusal, unsigned int refusalSize) {
    if (refusal && refusalSize > 0) *refusal = '\0';
    const zolDeviceRequest request = {*format, blockBytes, nullptr, nullptr, refusal, refusalSize};
    const char* chosen = name && *name ? name : nullptr;
    unsigned int rank = 0;
    zolWaveSink* sink = zolOpenChosenSink(chosen, request, &rank);
    if (!sink) return -1;
    if (device->switchTo(sink, zolChoicesFor(chosen, request), rank)) return 0;
    zolRefuse(request, "the output is on the null device, which cannot switch: close and open again");
    return -1;
}

bool zolWaveOutWaitForDone(zolWaveDevice* device, zolSemaphore* doneSemaphore, zolEvent* stopEvent) {
    return device->waitForDone(doneSemaphore, stopEvent);
}

bool zolWaveOutIsSilent(const zolWaveDevice* device) { return device->silent(); }

unsigned int zolWaveOutUnderruns(const zolWaveDevice* device) { return device->underruns(); }

unsigned int zolWaveOutMoves(const zolWaveDevice* device) { return device->moves(); }

void zolWaveOutName(const zolWaveDevice* device, char* name, unsigned int size) { device->name(name, size); }

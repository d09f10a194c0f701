#include "platform/zolWaveOut.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/windows/zolWindowsDevice.hpp"
#include "platform/zolSignals.hpp"

void zolWaveBlockReset(zolWaveBlock* block, unsigned char* data, unsigned int length) {
    memset(&block->header, 0, sizeof(block->header));
    block->header.lpData = reinterpret_cast<LPSTR>(data);
    block->header.dwBufferLength = length;
}

unsigned char* zolWaveBlockData(const zolWaveBlock* block) {
    return reinterpret_cast<unsigned char*>(block->header.lpData);
}

unsigned int zolWaveBlockLength(const zolWaveBlock* block) { return block->header.dwBufferLength; }

// WASAPI first, unless ZOL_AUDIO_DRIVER=waveout; where it does not open (no endpoint of the
// name, a format it refuses), waveOut, whose reason then stands.
int zolWaveOutOpen(zolWaveDevice** result, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                   zolWaveOutProc proc, void* instance, char* refusal, unsigned int refusalSize) {
    if (refusalSize > 0) *refusal = '\0';
    const zolDeviceRequest request = {*format, blockBytes, proc, instance, refusal, refusalSize};
    const char* named = name && *name ? name : nullptr;
    const char* driver = getenv("ZOL_AUDIO_DRIVER");
    zolWaveDevice* device = driver && strcmp(driver, "waveout") == 0 ? nullptr : zolOpenWasapiDevice(named, request);
    if (!device) device = zolOpenWaveOutDevice(named, request);
    if (!device) return -1;
    if (refusalSize > 0) *refusal = '\0';
    *result = device;
    return 0;
}

void zolWaveOutPrepareHeader(zolWaveDevice* device, zolWaveBlock* block) { device->prepare(block); }

void zolWaveOutWrite(zolWaveDevice* device, zolWaveBlock* block) { device->write(block); }

void zolWaveOutUnprepareHeader(zolWaveDevice* device, zolWaveBlock* block) { device->unprepare(block); }

void zolWaveOutPause(zolWaveDevice* device) { device->pause(); }

void zolWaveOutRestart(zolWaveDevice* device) { device->restart(); }

void zolWaveOutReset(zolWaveDevice* device) { device->reset(); }

bool zolWaveOutIsSilent(const zolWaveDevice* device) { return device->silent(); }

unsigned int zolWaveOutUnderruns(const zolWaveDevice* device) { return device->underruns(); }

unsigned int zolWaveOutMoves(const zolWaveDevice* device) { return device->moves(); }

void zolWaveOutName(const zolWaveDevice* device, char* name, unsigned int size) { device->name(name, size); }

int zolWaveOutSwitch(zolWaveDevice*, const char*, const zolPcmFormat*, unsigned int, char* refusal,
                     unsigned int refusalSize) {
    if (refusalSize > 0)
        snprintf(refusal, refusalSize, "the output cannot switch devices on Windows: close and open again");
    return -1;
}

void zolWaveOutClose(zolWaveDevice* device) { delete device; }

// The device's own context counts the notices; the wait only sleeps on them.
bool zolWaveOutWaitForDone(zolWaveDevice*, zolSemaphore* doneSemaphore, zolEvent* stopEvent) {
    return zolWaitForCountOrEvent(doneSemaphore, stopEvent);
}

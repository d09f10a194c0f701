#include "platform/zolWaveOut.hpp"

#include <stdio.h>
#include <string.h>

#include <new>

#include "platform/zolSignals.hpp"
#include "platform/zolSystem.hpp"

struct zolWaveDevice {
    HWAVEOUT handle;
    zolWaveOutProc proc;
    void* instance;
};

void zolWaveBlockReset(zolWaveBlock* block, unsigned char* data, unsigned int length) {
    memset(&block->header, 0, sizeof(block->header));
    block->header.lpData = reinterpret_cast<LPSTR>(data);
    block->header.dwBufferLength = length;
}

unsigned char* zolWaveBlockData(const zolWaveBlock* block) {
    return reinterpret_cast<unsigned char*>(block->header.lpData);
}

unsigned int zolWaveBlockLength(const zolWaveBlock* block) { return block->header.dwBufferLength; }

static void CALLBACK deviceProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    zolWaveDevice* device = reinterpret_cast<zolWaveDevice*>(instance);
    device->proc(device, message, device->instance);
}

// A device named by its product name; false when none has it.
static bool findDevice(const char* name, UINT* id) {
    wchar_t wanted[MAXPNAMELEN];
    if (!zolWidenUtf8(name, wanted, MAXPNAMELEN)) return false;
    const UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSW caps;
        if (waveOutGetDevCapsW(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR && wcscmp(caps.szPname, wanted) == 0) {
            *id = i;
            return true;
        }
    }
    return false;
}

// What waveOut says about a result, as UTF-8.
static void errorText(MMRESULT result, char* text, int size) {
    wchar_t wide[MAXERRORLENGTH];
    if (waveOutGetErrorTextW(result, wide, MAXERRORLENGTH) != MMSYSERR_NOERROR ||
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, size, nullptr, nullptr) == 0)
        snprintf(text, static_cast<size_t>(size), "error %u", static_cast<unsigned int>(result));
}

// waveOut keeps its own buffering: the block length needs no word to it.
int zolWaveOutOpen(zolWaveDevice** result, const char* name, const zolPcmFormat* format, unsigned int,
                   zolWaveOutProc proc, void* instance, char* refusal, unsigned int refusalSize) {
    if (refusalSize > 0) *refusal = '\0';
    UINT id = WAVE_MAPPER;
    if (name && *name && !findDevice(name, &id)) {
        snprintf(refusal, refusalSize, "no waveOut device named %s", name);
        return -1;
    }
    zolWaveDevice* device = new (std::nothrow) zolWaveDevice();
    if (!device) {
        snprintf(refusal, refusalSize, "out of memory");
        return -1;
    }
    device->proc = proc;
    device->instance = instance;

    WAVEFORMATEX waveFormat;
    waveFormat.wFormatTag = WAVE_FORMAT_PCM;
    waveFormat.nChannels = format->channels;
    waveFormat.nSamplesPerSec = format->samplesPerSec;
    waveFormat.nAvgBytesPerSec = format->avgBytesPerSec;
    waveFormat.nBlockAlign = format->blockAlign;
    waveFormat.wBitsPerSample = format->bitsPerSample;
    waveFormat.cbSize = 0;
    const MMRESULT opened = waveOutOpen(&device->handle, id, &waveFormat, reinterpret_cast<DWORD_PTR>(&deviceProc),
                                        reinterpret_cast<DWORD_PTR>(device), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        delete device;
        char said[2 * MAXERRORLENGTH];
        errorText(opened, said, static_cast<int>(sizeof said));
        snprintf(refusal, refusalSize, "waveOut could not open %s: %s", name && *name ? name : "the default device",
                 said);
        return static_cast<int>(opened);
    }
    *result = device;
    return 0;
}

void zolWaveOutPrepareHeader(zolWaveDevice* device, zolWaveBlock* block) {
    waveOutPrepareHeader(device->handle, &block->header, sizeof(block->header));
}

void zolWaveOutWrite(zolWaveDevice* device, zolWaveBlock* block) {
    waveOutWrite(device->handle, &block->header, sizeof(block->header));
}

void zolWaveOutUnprepareHeader(zolWaveDevice* device, zolWaveBlock* block) {
    waveOutUnprepareHeader(device->handle, &block->header, sizeof(block->header));
}

void zolWaveOutPause(zolWaveDevice* device) { waveOutPause(device->handle); }

void zolWaveOutRestart(zolWaveDevice* device) { waveOutRestart(device->handle); }

void zolWaveOutReset(zolWaveDevice* device) { waveOutReset(device->handle); }

// waveOut always plays on a real device (or refuses to open).
bool zolWaveOutIsSilent(const zolWaveDevice*) { return false; }

// waveOut sends no notice when it runs out of blocks, so none is counted.
unsigned int zolWaveOutUnderruns(const zolWaveDevice*) { return 0; }

// waveOut stays on the device it opened.
unsigned int zolWaveOutMoves(const zolWaveDevice*) { return 0; }

// waveOut's devices are not named back: the driver reports "" here.
void zolWaveOutName(const zolWaveDevice*, char* name, unsigned int size) {
    if (size > 0) *name = '\0';
}

int zolWaveOutSwitch(zolWaveDevice*, const char*, const zolPcmFormat*, unsigned int, char* refusal,
                     unsigned int refusalSize) {
    if (refusalSize > 0) snprintf(refusal, refusalSize, "waveOut cannot switch devices while open: close and open again");
    return -1;
}

void zolWaveOutClose(zolWaveDevice* device) {
    waveOutClose(device->handle);
    delete device;
}

// The device's own context counts the notices; the wait only sleeps on them.
bool zolWaveOutWaitForDone(zolWaveDevice*, zolSemaphore* doneSemaphore, zolEvent* stopEvent) {
    return zolWaitForCountOrEvent(doneSemaphore, stopEvent);
}

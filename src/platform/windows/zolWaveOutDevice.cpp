#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "platform/windows/zolDeviceNames.hpp"
#include "platform/windows/zolWindowsDevice.hpp"

namespace {

// waveOut keeps its own buffering and calls back on a context of its own for each block.
class zolWaveOutDevice : public zolWaveDevice {
public:
    zolWaveOutDevice(zolWaveOutProc proc, void* instance) : proc(proc), instance(instance) {}
    ~zolWaveOutDevice() override {
        if (handle) waveOutClose(handle);
    }

    void prepare(zolWaveBlock* block) override { waveOutPrepareHeader(handle, &block->header, sizeof(block->header)); }
    void unprepare(zolWaveBlock* block) override {
        waveOutUnprepareHeader(handle, &block->header, sizeof(block->header));
    }
    void write(zolWaveBlock* block) override { waveOutWrite(handle, &block->header, sizeof(block->header)); }
    void pause() override { waveOutPause(handle); }
    void restart() override { waveOutRestart(handle); }
    void reset() override { waveOutReset(handle); }

    static void CALLBACK deviceProc(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
        zolWaveOutDevice* device = reinterpret_cast<zolWaveOutDevice*>(instance);
        device->proc(device, message, device->instance);
    }

    HWAVEOUT handle = nullptr;

private:
    zolWaveOutProc proc;
    void* instance;
};

// A device by its listed name; false when none has it.
bool findDevice(const char* name, UINT* id) {
    const std::vector<std::string> names = zolWaveOutNames();
    for (UINT i = 0; i < names.size(); ++i) {
        if (!names[i].empty() && names[i] == name) {
            *id = i;
            return true;
        }
    }
    return false;
}

// What waveOut says about a result, as UTF-8.
void errorText(MMRESULT result, char* text, int size) {
    wchar_t wide[MAXERRORLENGTH];
    if (waveOutGetErrorTextW(result, wide, MAXERRORLENGTH) != MMSYSERR_NOERROR ||
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, size, nullptr, nullptr) == 0)
        snprintf(text, static_cast<size_t>(size), "error %u", static_cast<unsigned int>(result));
}

} // namespace

std::vector<std::string> zolWaveOutNames() {
    std::vector<std::string> names;
    const UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSW caps;
        char name[4 * MAXPNAMELEN];
        if (waveOutGetDevCapsW(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR ||
            WideCharToMultiByte(CP_UTF8, 0, caps.szPname, -1, name, sizeof name, nullptr, nullptr) == 0)
            *name = '\0';
        names.push_back(name);
    }
    // A device that does not answer keeps its empty place, so that places stay device ids.
    std::vector<std::string> distinct = zolDistinctNames(names);
    for (UINT i = 0; i < names.size(); ++i)
        if (names[i].empty()) distinct[i].clear();
    return distinct;
}

zolWaveDevice* zolOpenWaveOutDevice(const char* name, const zolDeviceRequest& request) {
    UINT id = WAVE_MAPPER;
    if (name && !findDevice(name, &id)) {
        snprintf(request.refusal, request.refusalSize, "no waveOut device named %s", name);
        return nullptr;
    }
    zolWaveOutDevice* device = new (std::nothrow) zolWaveOutDevice(request.proc, request.instance);
    if (!device) {
        snprintf(request.refusal, request.refusalSize, "out of memory");
        return nullptr;
    }
    WAVEFORMATEX waveFormat = zolWaveFormatEx(request.format);
    const MMRESULT opened =
        waveOutOpen(&device->handle, id, &waveFormat, reinterpret_cast<DWORD_PTR>(&zolWaveOutDevice::deviceProc),
                    reinterpret_cast<DWORD_PTR>(device), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        device->handle = nullptr;
        delete device;
        char said[2 * MAXERRORLENGTH];
        errorText(opened, said, static_cast<int>(sizeof said));
        snprintf(request.refusal, request.refusalSize, "waveOut could not open %s: %s",
                 name ? name : "the default device", said);
        return nullptr;
    }
    return device;
}

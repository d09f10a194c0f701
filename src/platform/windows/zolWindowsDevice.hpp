// The Windows wave devices behind the zolWaveOut calls, one class a way of playing: WASAPI's
// shared-mode stream (the default) and waveOut (where WASAPI does not open).
#ifndef ZOL_PLATFORM_WINDOWS_WINDOWS_DEVICE_HPP
#define ZOL_PLATFORM_WINDOWS_WINDOWS_DEVICE_HPP

#include <string>
#include <vector>

#include "platform/zolDeviceRequest.hpp"
#include "platform/zolWaveOut.hpp"

// The format as Windows' format record.
inline WAVEFORMATEX zolWaveFormatEx(const zolPcmFormat& format) {
    WAVEFORMATEX wave;
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.samplesPerSec;
    wave.nAvgBytesPerSec = format.avgBytesPerSec;
    wave.nBlockAlign = format.blockAlign;
    wave.wBitsPerSample = format.bitsPerSample;
    wave.cbSize = 0;
    return wave;
}

// The zolWaveOut calls of one open device; closing it is deleting it.
struct zolWaveDevice {
    virtual ~zolWaveDevice() {}
    virtual void prepare(zolWaveBlock*) {}
    virtual void unprepare(zolWaveBlock*) {}
    virtual void write(zolWaveBlock* block) = 0;
    virtual void pause() = 0;
    virtual void restart() = 0;
    virtual void reset() = 0;
    virtual bool silent() const { return false; }
    virtual unsigned int underruns() const { return 0; }
    virtual unsigned int moves() const { return 0; }
    // The name of the device played on now, cut to size bytes; "" for one without a name.
    virtual void name(char* out, unsigned int size) const {
        if (size > 0) *out = '\0';
    }
};

struct IAudioClient;
// Takes the engine's client and gives the one the device uses (a test's stand-in around it).
typedef IAudioClient* (*zolWasapiClientWrap)(IAudioClient* client);

// WASAPI's endpoint named name (as listed; null: the default, which the output then
// follows), or null when WASAPI cannot play the format there or has no such endpoint (the
// refusal says why).
zolWaveDevice* zolOpenWasapiDevice(const char* name, const zolDeviceRequest& request,
                                   zolWasapiClientWrap wrap = nullptr);
// waveOut's devices by their product names, told apart where they repeat, in device order
// ("" for a device that does not answer).
std::vector<std::string> zolWaveOutNames();
// The waveOut device of that name as listed (null: WAVE_MAPPER), or null (the refusal says why).
zolWaveDevice* zolOpenWaveOutDevice(const char* name, const zolDeviceRequest& request);

#endif

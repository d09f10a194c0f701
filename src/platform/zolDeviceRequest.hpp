// What every output device is opened with, on each platform.
#ifndef ZOL_PLATFORM_DEVICE_REQUEST_HPP
#define ZOL_PLATFORM_DEVICE_REQUEST_HPP

#include "platform/zolWaveOut.hpp"

// A device that refuses writes why into refusal.
struct zolDeviceRequest {
    zolPcmFormat format;
    unsigned int blockBytes;
    zolWaveOutProc proc;
    void* instance;
    char* refusal;
    unsigned int refusalSize;
};

#endif

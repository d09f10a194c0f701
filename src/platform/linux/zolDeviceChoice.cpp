#include "platform/linux/zolDeviceChoice.hpp"

#include <stdlib.h>
#include <string.h>

#ifdef ZOL_HAVE_PULSE
#include "platform/pulse/zolPulseSink.hpp"
#endif

namespace {

zolWaveSink* openServer(const char* name, const zolPcmFormat& format, unsigned int blockBytes) {
#ifdef ZOL_HAVE_PULSE
    return zolOpenPulseSink(name, format, blockBytes);
#else
    (void)name, (void)format, (void)blockBytes;
    return nullptr;
#endif
}

zolWaveSink* openAlsa(const char* name, const zolPcmFormat& format, unsigned int blockBytes) {
#ifdef ZOL_HAVE_ALSA
    return zolOpenAlsaSink(name, format, blockBytes);
#else
    (void)name, (void)format, (void)blockBytes;
    return nullptr;
#endif
}

zolWaveSink* openDefault(const zolPcmFormat& format, unsigned int blockBytes) {
    const char* driver = getenv("ZOL_AUDIO_DRIVER");
    const bool any = !driver || (strcmp(driver, "pulse") != 0 && strcmp(driver, "alsa") != 0 &&
                                 strcmp(driver, "null") != 0);
    zolWaveSink* sink = nullptr;
    if (any || strcmp(driver, "pulse") == 0) sink = openServer(nullptr, format, blockBytes);
    if (!sink && (any || strcmp(driver, "alsa") == 0)) sink = openAlsa("default", format, blockBytes);
    return sink ? sink : zolOpenNullSink(format);
}

} // namespace

zolWaveSink* zolOpenChosenSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes) {
    if (!name) return openDefault(format, blockBytes);
    if (strcmp(name, "null") == 0) return zolOpenNullSink(format);
#ifdef ZOL_HAVE_PULSE
    if (zolIsPulseDevice(name)) return openServer(name, format, blockBytes);
#endif
    return openAlsa(name, format, blockBytes);
}

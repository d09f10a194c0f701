#include "platform/linux/zolDeviceChoice.hpp"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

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

// ZOL_AUDIO_DRIVER when it names one of the three, else null: any of them, in order.
const char* chosenDriver() {
    const char* driver = getenv("ZOL_AUDIO_DRIVER");
    if (!driver) return nullptr;
    for (const char* known : {"pulse", "alsa", "null"})
        if (strcmp(driver, known) == 0) return known;
    return nullptr;
}

zolWaveSink* openDefault(const zolPcmFormat& format, unsigned int blockBytes) {
    const char* chosen = chosenDriver();
    const auto allowed = [chosen](const char* driver) { return !chosen || strcmp(chosen, driver) == 0; };
    zolWaveSink* sink = allowed("pulse") ? openServer(nullptr, format, blockBytes) : nullptr;
    if (!sink && allowed("alsa")) sink = openAlsa("default", format, blockBytes);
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

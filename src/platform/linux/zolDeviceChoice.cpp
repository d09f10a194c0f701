#include "platform/linux/zolDeviceChoice.hpp"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "platform/linux/zolWaveSink.hpp"
#ifdef ZOL_HAVE_PULSE
#include "platform/pulse/zolPulseSink.hpp"
#endif

namespace {

zolWaveSink* openServer(const char* name, const zolDeviceRequest& request) {
#ifdef ZOL_HAVE_PULSE
    zolWaveSink* sink = zolOpenPulseSink(name, request.format, request.blockBytes);
    if (!sink && name) zolRefuse(request, "the sound server did not open %s", name);
    return sink;
#else
    (void)request;
    if (name) zolRefuse(request, "no device %s: this build has no sound-server output", name);
    return nullptr;
#endif
}

zolWaveSink* openAlsa(const char* name, const zolDeviceRequest& request) {
#ifdef ZOL_HAVE_ALSA
    return zolOpenAlsaSink(name, request);
#else
    zolRefuse(request, "no device %s: this build has no ALSA output", name);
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

zolWaveSink* openDefaultSink(const zolDeviceRequest& request) {
    const char* chosen = chosenDriver();
    const auto allowed = [chosen](const char* driver) { return !chosen || strcmp(chosen, driver) == 0; };
    zolWaveSink* sink = allowed("pulse") ? openServer(nullptr, request) : nullptr;
    if (!sink && allowed("alsa")) sink = openAlsa("default", request);
    return sink;
}

zolWaveSink* openNamedSink(const char* name, const zolDeviceRequest& request) {
#ifdef ZOL_HAVE_PULSE
    if (zolIsPulseDevice(name)) return openServer(name, request);
#endif
    return openAlsa(name, request);
}

zolWaveDevice* openDefault(const zolDeviceRequest& request) {
    zolWaveSink* sink = openDefaultSink(request);
    if (sink) return zolOpenSinkDevice(request, sink);
    // The default always opens: what the others gave as their reason does not stand.
    if (request.refusal && request.refusalSize > 0) *request.refusal = '\0';
    return zolOpenNullDevice(request, nullptr);
}

} // namespace

zolWaveDevice* zolOpenChosenDevice(const char* name, const zolDeviceRequest& request) {
    zolWaveDevice* device = nullptr;
    if (!name) return openDefault(request);
    if (zolOpenRegisteredDevice(name, request, &device)) {
        if (!device && request.refusal && !*request.refusal) zolRefuse(request, "device %s refused to open", name);
        return device;
    }
    if (strcmp(name, "null") == 0) return zolOpenNullDevice(request, nullptr);
    zolWaveSink* sink = openNamedSink(name, request);
    return sink ? zolOpenSinkDevice(request, sink) : nullptr;
}

zolWaveSink* zolOpenChosenSink(const char* name, const zolDeviceRequest& request) {
    if (!name) {
        zolWaveSink* sink = openDefaultSink(request);
        if (!sink && request.refusal && !*request.refusal) zolRefuse(request, "no default device answers");
        return sink;
    }
    if (strcmp(name, "null") == 0) {
        zolRefuse(request, "%s is no device to switch to while open: close and open on it", name);
        return nullptr;
    }
    return openNamedSink(name, request);
}

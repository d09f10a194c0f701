#include "platform/linux/zolDeviceChoice.hpp"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <new>
#include <string>

#include "platform/linux/zolDeviceArrivals.hpp"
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

zolWaveSink* openNamedSink(const char* name, const zolDeviceRequest& request) {
#ifdef ZOL_HAVE_PULSE
    if (zolIsPulseDevice(name)) return openServer(name, request);
#endif
    return openAlsa(name, request);
}

// The choices for name (null: the default) ranked above `below`, in order: the named device,
// then the server and ALSA's default as ZOL_AUDIO_DRIVER allows. The first that opens.
zolWaveSink* openAbove(const char* name, const zolDeviceRequest& request, unsigned int below, unsigned int* rank) {
    unsigned int next = 0;
    if (name) {
        if (next >= below) return nullptr;
        if (zolWaveSink* sink = openNamedSink(name, request)) {
            *rank = next;
            return sink;
        }
        ++next;
    }
    const char* chosen = chosenDriver();
    const auto allowed = [chosen](const char* driver) { return !chosen || strcmp(chosen, driver) == 0; };
    if (allowed("pulse")) {
        if (next >= below) return nullptr;
        if (zolWaveSink* sink = openServer(nullptr, request)) {
            *rank = next;
            return sink;
        }
        ++next;
    }
    if (allowed("alsa") && next < below) {
        if (zolWaveSink* sink = openAlsa("default", request)) {
            *rank = next;
            return sink;
        }
    }
    return nullptr;
}

class zolNamedChoices : public zolSinkChoices {
public:
    zolNamedChoices(const char* name, const zolDeviceRequest& request)
        : named(name != nullptr), name(name ? name : ""),
          // Later opens say no reason to anyone and tell no driver of their blocks.
          request{request.format, request.blockBytes, nullptr, nullptr, nullptr, 0} {}

    zolWaveSink* openAbove(unsigned int below, unsigned int* rank) override {
        return ::openAbove(named ? name.c_str() : nullptr, request, below, rank);
    }
    int arrivals() const override { return watch.descriptor(); }
    bool takeArrivals() override { return watch.take(); }

private:
    bool named;
    std::string name;
    zolDeviceRequest request;
    zolDeviceArrivals watch;
};

zolWaveDevice* openDefault(const zolDeviceRequest& request) {
    zolSinkChoices* choices = nullptr;
    zolWaveDevice* device = nullptr;
    const char* chosen = chosenDriver();
    if (!chosen || strcmp(chosen, "null") != 0) {
        unsigned int rank = zolNullDeviceRank;
        zolWaveSink* sink = ::openAbove(nullptr, request, zolNullDeviceRank, &rank);
        choices = zolChoicesFor(nullptr, request);
        if (choices || sink) device = zolOpenSinkDevice(request, sink, choices, rank);
    }
    if (device) return device;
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
    unsigned int rank = 0;
    zolWaveSink* sink = ::openAbove(name, request, 1, &rank);
    return sink ? zolOpenSinkDevice(request, sink, zolChoicesFor(name, request), rank) : nullptr;
}

zolWaveSink* zolOpenChosenSink(const char* name, const zolDeviceRequest& request, unsigned int* rank) {
    if (!name) {
        zolWaveSink* sink = ::openAbove(nullptr, request, zolNullDeviceRank, rank);
        if (!sink && request.refusal && !*request.refusal) zolRefuse(request, "no default device answers");
        return sink;
    }
    if (strcmp(name, "null") == 0) {
        zolRefuse(request, "%s is no device to switch to while open: close and open on it", name);
        return nullptr;
    }
    return ::openAbove(name, request, 1, rank);
}

zolSinkChoices* zolChoicesFor(const char* name, const zolDeviceRequest& request) {
    return new (std::nothrow) zolNamedChoices(name, request);
}

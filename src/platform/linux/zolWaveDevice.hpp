// The Linux wave devices behind the zolWaveOut calls, one class a way of playing: the null
// device keeps a card's time in the refill thread's wait; the sink device plays through a
// sink (ALSA) on a thread of its own. A new way of playing is one more class beside them.
#ifndef ZOL_PLATFORM_LINUX_WAVE_DEVICE_HPP
#define ZOL_PLATFORM_LINUX_WAVE_DEVICE_HPP

#include <chrono>

#include "platform/zolDeviceRequest.hpp"
#include "platform/zolWaveOut.hpp"

class zolWaveSink;
class zolSinkChoices;

// Writes the reason (printf-style) into the request's refusal, cut to its size.
void zolRefuse(const zolDeviceRequest& request, const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The zolWaveOut calls of one open device; closing it is deleting it.
struct zolWaveDevice {
    virtual ~zolWaveDevice() {}
    virtual void write(zolWaveBlock* block) = 0;
    virtual void pause(bool paused) = 0;
    virtual void reset() = 0;
    virtual bool waitForDone(zolSemaphore* doneSemaphore, zolEvent* stopEvent) = 0;
    virtual bool silent() const = 0;
    virtual unsigned int underruns() const = 0;
    // How often the output moved to another device; a device that never moves keeps 0.
    virtual unsigned int moves() const { return 0; }
    // The name of the device played on now, cut to size bytes; "" for one without a name.
    virtual void name(char* out, unsigned int size) const {
        if (size > 0) *out = '\0';
    }
    // Plays on sink (ranked rank among choices, which may be null) from the next block on, the
    // queue kept; sink and choices are the device's from then on. False (both freed) for a
    // device that plays on no sink.
    virtual bool switchTo(zolWaveSink* sink, zolSinkChoices* choices, unsigned int rank);
};

// Copies text into out, cut to size bytes with the terminator.
void zolCopyName(char* out, unsigned int size, const char* text);

// Told by the null device when each block starts, at the moment a card would start it (for
// measurements of when a sound is heard). Called under the device's lock: it must be quick.
class zolBlockWatcher {
public:
    virtual ~zolBlockWatcher() {}
    virtual void starts(const unsigned char* data, unsigned int bytes, std::chrono::steady_clock::time_point at) = 0;
};

// The null device; watcher (may be null) is the device's from then on. Null on a refusal.
zolWaveDevice* zolOpenNullDevice(const zolDeviceRequest& request, zolBlockWatcher* watcher);
// The device that plays through sink on its own thread. When the sink fails for good it goes
// on on the best of choices (may be null) that opens, else on a null device of its own, and
// it moves up again as better choices appear. sink is ranked rank among the choices (null:
// the null device plays from the start). sink and choices are the device's from then on,
// even on a refusal.
zolWaveDevice* zolOpenSinkDevice(const zolDeviceRequest& request, zolWaveSink* sink, zolSinkChoices* choices = nullptr,
                                 unsigned int rank = 0);

// A device made for a name instead of the built-in ones, for tests and measurements: null
// refuses the open (the factory says why).
typedef zolWaveDevice* (*zolWaveDeviceFactory)(void* context, const zolDeviceRequest& request);
// Devices opened by name from now on use factory; a null factory removes the name. Up to
// four names; false when no place is left.
bool zolWaveDeviceRegister(const char* name, zolWaveDeviceFactory factory, void* context);
// Opens the registered name through its factory; false (and nothing opened) when the name is
// not registered.
bool zolOpenRegisteredDevice(const char* name, const zolDeviceRequest& request, zolWaveDevice** device);

#endif

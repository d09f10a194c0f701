// The output devices a zolWinMM can be opened on, each with a stable name to open it by and
// a description for people, as found when the list is made.
//
// Device names on Linux: "pulse" is the sound server's default output and "pulse:SINK" one
// of its sinks by the server's name for it (PulseAudio, or PipeWire through pipewire-pulse);
// without a server, ALSA's playback PCMs by their ALSA names ("default", "hw:CARD=PCH,DEV=0",
// ...); "null", the silent device that keeps time, is always the last one. On Windows, the
// waveOut devices by product name.
#ifndef ZOL_DEVICE_LIST_HPP
#define ZOL_DEVICE_LIST_HPP

#include "zolExport.h"

struct zolDeviceEntries;

class ZOL_API zolDeviceList {
public:
    // Asks the platform for its devices now (on Linux that may wait up to half a second for a
    // sound server that does not answer); out of memory, the list ends early.
    zolDeviceList();
    ~zolDeviceList();

    unsigned int count() const;
    // The device at index (0 .. count() - 1), valid while the list lives; null past the end.
    const char* name(unsigned int index) const;
    const char* description(unsigned int index) const;

private:
    zolDeviceEntries* entries;

    zolDeviceList(const zolDeviceList&) = delete;
    zolDeviceList& operator=(const zolDeviceList&) = delete;
};

#endif

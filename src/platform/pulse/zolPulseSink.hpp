// The sound-server sink: a playback stream through libpulse, which PulseAudio and PipeWire
// both serve.
#ifndef ZOL_PLATFORM_PULSE_SINK_HPP
#define ZOL_PLATFORM_PULSE_SINK_HPP

#include "platform/linux/zolWaveSink.hpp"

// Device names of the server: "pulse" is its default output, "pulse:SINK" the sink of that name.
extern const char* const zolPulseDevicePrefix; // "pulse"

// True when name is one of the server's device names.
bool zolIsPulseDevice(const char* name);
// A stream on the named server device (null: the default output), or null when libpulse is
// missing, no server answers, or it refuses the sink or the format.
zolWaveSink* zolOpenPulseSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes);

#endif

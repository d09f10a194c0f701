// Which device a name opens, and which one the default device is.
#ifndef ZOL_PLATFORM_LINUX_DEVICE_CHOICE_HPP
#define ZOL_PLATFORM_LINUX_DEVICE_CHOICE_HPP

#include "platform/linux/zolWaveDevice.hpp"

// name null: the default device, which always opens: the sound server's default output when a
// server answers, else ALSA's "default", else the null device. ZOL_AUDIO_DRIVER=pulse, alsa
// or null in the environment picks one of them instead (the null device when it cannot be
// opened; any other value is not heeded). A name: a registered one, "null", "pulse" or
// "pulse:SINK" (the server's, where zol is built with libpulse's headers), else an ALSA PCM;
// null when it cannot be opened (the request's refusal says why).
zolWaveDevice* zolOpenChosenDevice(const char* name, const zolDeviceRequest& request);
// The sink behind a name as above (registered names are not looked up), for a device that
// changes its sink while open: null for "null" and a default that has none (the refusal says why).
zolWaveSink* zolOpenChosenSink(const char* name, const zolDeviceRequest& request);

#endif

// Which device a name opens, which one the default device is, and what stands in for each.
#ifndef ZOL_PLATFORM_LINUX_DEVICE_CHOICE_HPP
#define ZOL_PLATFORM_LINUX_DEVICE_CHOICE_HPP

#include "platform/linux/zolSinkChoices.hpp"
#include "platform/linux/zolWaveDevice.hpp"

// name null: the default device, which always opens: the sound server's default output when a
// server answers, else ALSA's "default", else the null device. ZOL_AUDIO_DRIVER=pulse, alsa
// or null in the environment picks one of them instead (the null device when it cannot be
// opened; any other value is not heeded). A name: a registered one, "null", "pulse" or
// "pulse:SINK" (the server's, where zol is built with libpulse's headers), else an ALSA PCM;
// null when it cannot be opened (the request's refusal says why). Opened on the default or on
// a name of the server or ALSA, the output follows the choices of zolChoicesFor.
zolWaveDevice* zolOpenChosenDevice(const char* name, const zolDeviceRequest& request);
// The sink behind a name as above (registered names are not looked up), for a device that
// changes its sink while open, with its rank among zolChoicesFor(name): null for "null" and
// a default that has none (the refusal says why).
zolWaveSink* zolOpenChosenSink(const char* name, const zolDeviceRequest& request, unsigned int* rank);
// Where the output of a device opened on name (null: the default) may play, best first: the
// named device, then the default's choices (the server, then ALSA's "default", as
// ZOL_AUDIO_DRIVER allows), with the arrival of a card or a server watched. Null when there
// is no memory for them.
zolSinkChoices* zolChoicesFor(const char* name, const zolDeviceRequest& request);

#endif

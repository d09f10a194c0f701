// ALSA's playback PCMs, as its configuration names them.
#ifndef ZOL_PLATFORM_ALSA_DEVICES_HPP
#define ZOL_PLATFORM_ALSA_DEVICES_HPP

#include "platform/zolOutputDevices.hpp"

// Every PCM that plays (ALSA's device hints: "default", "sysdefault:CARD=...", "hw:CARD=...,
// DEV=..." and the like), in ALSA's order. ALSA's own "null" and "pulse" are left out: those
// names open zol's null device and its sound-server sink.
void zolListAlsaDevices(zolDeviceVisitor visit, void* context);

#endif

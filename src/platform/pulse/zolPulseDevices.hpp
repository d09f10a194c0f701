// The sound server's outputs, by the names its sink opens.
#ifndef ZOL_PLATFORM_PULSE_DEVICES_HPP
#define ZOL_PLATFORM_PULSE_DEVICES_HPP

#include "platform/zolOutputDevices.hpp"

// "pulse" (the server's default output), then "pulse:SINK" for each of its sinks in the
// server's order; false, with nothing listed, when no server answers.
bool zolListPulseDevices(zolDeviceVisitor visit, void* context);

#endif

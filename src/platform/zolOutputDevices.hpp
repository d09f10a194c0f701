// The output devices the platform offers, by the names zolWaveOutOpen takes.
#ifndef ZOL_PLATFORM_OUTPUT_DEVICES_HPP
#define ZOL_PLATFORM_OUTPUT_DEVICES_HPP

// Called once for each device, in the order to show them; description is for people.
typedef void (*zolDeviceVisitor)(void* context, const char* name, const char* description);

void zolListOutputDevices(zolDeviceVisitor visit, void* context);

#endif

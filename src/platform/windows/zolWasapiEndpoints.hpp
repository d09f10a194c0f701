// WASAPI's output endpoints by the names zol gives them: their friendly names, told apart
// where two endpoints share one.
#ifndef ZOL_PLATFORM_WINDOWS_WASAPI_ENDPOINTS_HPP
#define ZOL_PLATFORM_WINDOWS_WASAPI_ENDPOINTS_HPP

#include <mmdeviceapi.h>

#include "platform/zolOutputDevices.hpp"

// The active output endpoint of that name (null: the default one), or null; the caller
// releases it.
IMMDevice* zolFindEndpoint(IMMDeviceEnumerator* enumerator, const char* name);
// The endpoint's name as listed, UTF-8, cut to size bytes (its friendly name when it is not
// active any more, "" when it has none).
void zolEndpointName(IMMDeviceEnumerator* enumerator, IMMDevice* endpoint, char* out, unsigned int size);
// Visits every active output endpoint, the default first; false when WASAPI lists none.
bool zolListWasapiEndpoints(zolDeviceVisitor visit, void* context);

#endif

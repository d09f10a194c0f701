// WASAPI's output endpoints by the names zol gives them: their friendly names.
#ifndef ZOL_PLATFORM_WINDOWS_WASAPI_ENDPOINTS_HPP
#define ZOL_PLATFORM_WINDOWS_WASAPI_ENDPOINTS_HPP

#include <mmdeviceapi.h>

#include "platform/zolOutputDevices.hpp"

// The active output endpoint of that friendly name (null: the default one), or null; the
// caller releases it.
IMMDevice* zolFindEndpoint(IMMDeviceEnumerator* enumerator, const char* name);
// The endpoint's friendly name as UTF-8, cut to size bytes ("" when it has none).
void zolEndpointName(IMMDevice* endpoint, char* out, unsigned int size);
// Visits every active output endpoint, the default first; false when WASAPI lists none.
bool zolListWasapiEndpoints(zolDeviceVisitor visit, void* context);

#endif

#include "platform/zolOutputDevices.hpp"

#include <string>

#include "platform/windows/zolWasapiEndpoints.hpp"
#include "platform/windows/zolWindowsDevice.hpp"

// WASAPI's endpoints by the names zolWaveOutOpen looks them up by; where WASAPI lists none,
// waveOut's devices. Where two devices share a name, the later ones are told apart ("NAME (2)").
void zolListOutputDevices(zolDeviceVisitor visit, void* context) {
    if (zolListWasapiEndpoints(visit, context)) return;
    for (const std::string& name : zolWaveOutNames())
        if (!name.empty()) visit(context, name.c_str(), name.c_str());
}

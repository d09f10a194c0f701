#include "platform/zolOutputDevices.hpp"

#include <windows.h>
#include <mmsystem.h>

#include "platform/windows/zolWasapiEndpoints.hpp"

// WASAPI's endpoints by friendly name, the name zolWaveOutOpen looks them up by; where WASAPI
// lists none, waveOut's devices by product name.
void zolListOutputDevices(zolDeviceVisitor visit, void* context) {
    if (zolListWasapiEndpoints(visit, context)) return;
    const UINT count = waveOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        WAVEOUTCAPSW caps;
        char name[4 * MAXPNAMELEN];
        if (waveOutGetDevCapsW(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR ||
            WideCharToMultiByte(CP_UTF8, 0, caps.szPname, -1, name, sizeof name, nullptr, nullptr) == 0)
            continue;
        visit(context, name, name);
    }
}

#include "platform/zolOutputDevices.hpp"

#ifdef ZOL_HAVE_ALSA
#include "platform/alsa/zolAlsaDevices.hpp"
#endif
#ifdef ZOL_HAVE_PULSE
#include "platform/pulse/zolPulseDevices.hpp"
#endif

// The server's outputs when one answers, as the default device then plays there; else ALSA's.
void zolListOutputDevices(zolDeviceVisitor visit, void* context) {
    bool listed = false;
#ifdef ZOL_HAVE_PULSE
    listed = zolListPulseDevices(visit, context);
#endif
#ifdef ZOL_HAVE_ALSA
    if (!listed) zolListAlsaDevices(visit, context);
#else
    (void)listed;
#endif
    visit(context, "null", "No sound: a device that only keeps time");
}

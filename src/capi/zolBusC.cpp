// C entry points of the buses, the sends and the master limiter.
#include "zol.h"

#include "zolChannel.hpp"
#include "zolSpeaker.hpp"

int zolSpeaker_setBuses(zolSpeaker* speaker, unsigned int count) noexcept { return speaker->buses(count); }

unsigned int zolSpeaker_getBuses(const zolSpeaker* speaker) noexcept { return speaker->buses(); }

int zolSpeaker_setBusGain(zolSpeaker* speaker, unsigned int bus, float gain) noexcept {
    return speaker->busGain(bus, gain);
}

int zolSpeaker_setBusEcho(zolSpeaker* speaker, unsigned int bus, float delaySeconds, float feedback,
                          float damping) noexcept {
    return speaker->busEcho(bus, delaySeconds, feedback, damping);
}

int zolSpeaker_setBusReverb(zolSpeaker* speaker, unsigned int bus, float decaySeconds, float damping) noexcept {
    return speaker->busReverb(bus, decaySeconds, damping);
}

int zolSpeaker_setBusPlain(zolSpeaker* speaker, unsigned int bus) noexcept { return speaker->busPlain(bus); }

int zolSpeaker_setBusFilter(zolSpeaker* speaker, unsigned int bus, const zolFilter* filter) noexcept {
    return filter ? speaker->busFilter(bus, *filter) : ZOL_ERROR_BAD_VALUE;
}

int zolSpeaker_setBusDucking(zolSpeaker* speaker, unsigned int bus, unsigned int keyBus, float duckedGain,
                             float attackSeconds, float releaseSeconds) noexcept {
    return speaker->busDucking(bus, keyBus, duckedGain, attackSeconds, releaseSeconds);
}

void zolSpeaker_setLimiter(zolSpeaker* speaker, bool on) noexcept { speaker->limiter(on); }

bool zolSpeaker_getLimiter(const zolSpeaker* speaker) noexcept { return speaker->limiter(); }

int zolChannel_send(zolChannel* channel, unsigned int bus, float level, bool dry) noexcept {
    return channel->send(bus, level, dry);
}

unsigned int zolChannel_sendBus(const zolChannel* channel) noexcept { return channel->sendBus(); }

float zolChannel_sendLevel(const zolChannel* channel) noexcept { return channel->sendLevel(); }

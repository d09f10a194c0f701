// C entry points of positioned voices: the speaker's listener and a sound channel's place.
#include "zol.h"

#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
// Only sound channels have a place; music channels refuse.
template <class Set>
int onSoundChannel(zolChannel* channel, Set set) {
    zolSoundChannel* sound = dynamic_cast<zolSoundChannel*>(channel);
    return sound ? set(*sound) : ZOL_ERROR_UNSUPPORTED;
}
} // namespace

int zolSpeaker_setListenerPosition(zolSpeaker* speaker, float x, float y, float z) noexcept {
    return speaker->listenerPosition(x, y, z);
}

int zolSpeaker_setListenerVelocity(zolSpeaker* speaker, float x, float y, float z) noexcept {
    return speaker->listenerVelocity(x, y, z);
}

int zolSpeaker_setListenerOrientation(zolSpeaker* speaker, float atX, float atY, float atZ, float upX, float upY,
                                      float upZ) noexcept {
    return speaker->listenerOrientation(atX, atY, atZ, upX, upY, upZ);
}

int zolSpeaker_setDistanceModel(zolSpeaker* speaker, unsigned int model) noexcept {
    return speaker->distanceModel(model);
}

unsigned int zolSpeaker_getDistanceModel(const zolSpeaker* speaker) noexcept { return speaker->distanceModel(); }

int zolSpeaker_setDopplerFactor(zolSpeaker* speaker, float k) noexcept { return speaker->dopplerFactor(k); }

int zolSpeaker_setSpeedOfSound(zolSpeaker* speaker, float c) noexcept { return speaker->speedOfSound(c); }

int zolChannel_place(zolChannel* channel, float x, float y, float z) noexcept {
    return onSoundChannel(channel, [&](zolSoundChannel& c) { return c.place(x, y, z); });
}

int zolChannel_unplace(zolChannel* channel) noexcept {
    return onSoundChannel(channel, [](zolSoundChannel& c) {
        c.unplace();
        return ZOL_OK;
    });
}

bool zolChannel_placed(const zolChannel* channel) noexcept {
    const zolSoundChannel* sound = dynamic_cast<const zolSoundChannel*>(channel);
    return sound && sound->placed();
}

int zolChannel_setVelocity(zolChannel* channel, float x, float y, float z) noexcept {
    return onSoundChannel(channel, [&](zolSoundChannel& c) { return c.velocity(x, y, z); });
}

int zolChannel_setDirection(zolChannel* channel, float x, float y, float z) noexcept {
    return onSoundChannel(channel, [&](zolSoundChannel& c) { return c.direction(x, y, z); });
}

int zolChannel_setCone(zolChannel* channel, float innerDegrees, float outerDegrees, float outerGain) noexcept {
    return onSoundChannel(channel, [&](zolSoundChannel& c) { return c.cone(innerDegrees, outerDegrees, outerGain); });
}

int zolChannel_setDistances(zolChannel* channel, float reference, float maximum, float rolloff) noexcept {
    return onSoundChannel(channel, [&](zolSoundChannel& c) { return c.distances(reference, maximum, rolloff); });
}

int zolChannel_setPanLaw(zolChannel* channel, unsigned int law) noexcept {
    return onSoundChannel(channel, [&](zolSoundChannel& c) { return c.panLaw(law); });
}

unsigned int zolChannel_getPanLaw(const zolChannel* channel) noexcept {
    const zolSoundChannel* sound = dynamic_cast<const zolSoundChannel*>(channel);
    return sound ? sound->panLaw() : ZOL_PAN_LINEAR;
}

// C entry points of zolChannel. Volume set, fades, pan set, position and length are virtual,
// so each channel kind's own behaviour applies; the rest are the base class's.
#include "zol.h"

#include "zolChannel.hpp"
#include "zolSoundChannel.hpp"

void zolChannel_setVolume(zolChannel* channel, unsigned int volume) noexcept { channel->volume(volume); }

unsigned int zolChannel_getVolume(const zolChannel* channel) noexcept { return channel->volume(); }

void zolChannel_setFadeout(zolChannel* channel, unsigned int ms) noexcept { channel->fadeout(ms); }

void zolChannel_setFadein(zolChannel* channel, unsigned int ms) noexcept { channel->fadein(ms); }

void zolChannel_setFrequency(zolChannel* channel, unsigned int hz) noexcept { channel->frequency(hz); }

unsigned int zolChannel_getFrequency(const zolChannel* channel) noexcept { return channel->frequency(); }

void zolChannel_setSpeed(zolChannel* channel, unsigned int speed) noexcept { channel->speed(speed); }

unsigned int zolChannel_getSpeed(const zolChannel* channel) noexcept { return channel->speed(); }

void zolChannel_setLoop(zolChannel* channel, bool loop) noexcept { channel->loop(loop); }

bool zolChannel_getLoop(const zolChannel* channel) noexcept { return channel->loop(); }

void zolChannel_setPan(zolChannel* channel, unsigned int pan) noexcept { channel->pan(pan); }

unsigned int zolChannel_getPan(const zolChannel* channel) noexcept { return channel->pan(); }

void zolChannel_setPosition(zolChannel* channel, unsigned int position) noexcept { channel->position(position); }

unsigned int zolChannel_getPosition(zolChannel* channel) noexcept { return channel->position(); }

unsigned int zolChannel_length(zolChannel* channel) noexcept { return channel->length(); }

void zolChannel_stop(zolChannel* channel) noexcept { channel->stop(); }

void zolChannel_pause(zolChannel* channel) noexcept { channel->pause(); }

void zolChannel_resume(zolChannel* channel) noexcept { channel->resume(); }

bool zolChannel_playing(const zolChannel* channel) noexcept { return channel->playing(); }

bool zolChannel_paused(const zolChannel* channel) noexcept { return channel->paused(); }

unsigned int zolChannel_playbackId(const zolChannel* channel) noexcept { return channel->playbackId(); }

void zolChannel_fadeTo(zolChannel* channel, unsigned int volume, unsigned int ms) noexcept { channel->fadeTo(volume, ms); }

void zolChannel_stopAfter(zolChannel* channel, unsigned int ms) noexcept { channel->stopAfter(ms); }

int zolChannel_setFilter(zolChannel* channel, const zolFilter* filter) noexcept {
    zolSoundChannel* const sound = dynamic_cast<zolSoundChannel*>(channel);
    if (!sound) return ZOL_ERROR_UNSUPPORTED;
    return filter ? sound->filter(*filter) : ZOL_ERROR_BAD_VALUE;
}

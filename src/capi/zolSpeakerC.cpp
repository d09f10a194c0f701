// C entry points of zolSpeaker: each forwards to one method.
#include "zol.h"

#include <new>

#include "zolSpeaker.hpp"

zolSpeaker* zolSpeaker_create(void) noexcept { return new (std::nothrow) zolSpeaker(); }

void zolSpeaker_destroy(zolSpeaker* speaker) noexcept { delete speaker; }

int zolSpeaker_setBufferLength(zolSpeaker* speaker, int ms) noexcept { return speaker->bufferLength(ms); }

int zolSpeaker_getBufferLength(const zolSpeaker* speaker) noexcept { return speaker->bufferLength(); }

int zolSpeaker_bufferLengthInForce(const zolSpeaker* speaker) noexcept { return speaker->bufferLengthInForce(); }

int zolSpeaker_open(zolSpeaker* speaker, unsigned int rate, unsigned int bits, bool stereo,
                    unsigned int musicChannels, unsigned int soundChannels) noexcept {
    return speaker->open(rate, bits, stereo, musicChannels, soundChannels);
}

int zolSpeaker_openDriver(zolSpeaker* speaker, zolDriver* driver, unsigned int rate, unsigned int bits,
                          bool stereo, unsigned int musicChannels, unsigned int soundChannels) noexcept {
    return speaker->open(driver, rate, bits, stereo, musicChannels, soundChannels);
}

int zolSpeaker_close(zolSpeaker* speaker) noexcept { return speaker->close(); }

void zolSpeaker_suspend(zolSpeaker* speaker) noexcept { speaker->suspend(); }

void zolSpeaker_resume(zolSpeaker* speaker) noexcept { speaker->resume(); }

zolChannel* zolSpeaker_channel(zolSpeaker* speaker, int index) noexcept { return speaker->channel(index); }

unsigned int zolSpeaker_maxChannelMusics(const zolSpeaker* speaker) noexcept {
    return speaker->maxChannelMusics();
}

unsigned int zolSpeaker_maxChannelSounds(const zolSpeaker* speaker) noexcept {
    return speaker->maxChannelSounds();
}

unsigned int zolSpeaker_playingChannelMusics(const zolSpeaker* speaker) noexcept {
    return speaker->playingChannelMusics();
}

unsigned int zolSpeaker_playingChannelSounds(const zolSpeaker* speaker) noexcept {
    return speaker->playingChannelSounds();
}

unsigned int zolSpeaker_playingMusicInstance(const zolSpeaker* speaker, const zolMusic* music) noexcept {
    return speaker->playingMusicInstance(music);
}

unsigned int zolSpeaker_playingSoundInstance(const zolSpeaker* speaker, const zolSound* sound) noexcept {
    return speaker->playingSoundInstance(sound);
}

int zolSpeaker_playSound(zolSpeaker* speaker, zolSound* sound, unsigned int flags) noexcept {
    return speaker->playSound(sound, flags);
}

int zolSpeaker_playSoundFadeIn(zolSpeaker* speaker, zolSound* sound, unsigned int flags,
                               unsigned int ms) noexcept {
    return speaker->playSoundFadeIn(sound, flags, ms);
}

void zolSpeaker_stopSounds(zolSpeaker* speaker) noexcept { speaker->stopSounds(); }

void zolSpeaker_pauseSounds(zolSpeaker* speaker) noexcept { speaker->pauseSounds(); }

void zolSpeaker_unpauseSounds(zolSpeaker* speaker) noexcept { speaker->unpauseSounds(); }

int zolSpeaker_playMusic(zolSpeaker* speaker, zolMusic* music, unsigned int flags) noexcept {
    return speaker->playMusic(music, flags);
}

void zolSpeaker_feedStreams(zolSpeaker* speaker) noexcept { speaker->feedStreams(); }

int zolSpeaker_playStream(zolSpeaker* speaker, zolStream* stream, unsigned int flags) noexcept {
    return speaker->playStream(stream, flags);
}

void zolSpeaker_stopMusics(zolSpeaker* speaker) noexcept { speaker->stopMusics(); }

void zolSpeaker_pauseMusics(zolSpeaker* speaker) noexcept { speaker->pauseMusics(); }

void zolSpeaker_unpauseMusics(zolSpeaker* speaker) noexcept { speaker->unpauseMusics(); }

const char* zolSpeaker_refusal(const zolSpeaker* speaker) noexcept { return speaker->refusal(); }

void zolSpeaker_setVolumeSounds(zolSpeaker* speaker, unsigned int volume) noexcept {
    speaker->volumeSounds(volume);
}

unsigned int zolSpeaker_getVolumeSounds(const zolSpeaker* speaker) noexcept { return speaker->volumeSounds(); }

void zolSpeaker_setQuality(zolSpeaker* speaker, unsigned int flags) noexcept { speaker->quality(flags); }

unsigned int zolSpeaker_getQuality(const zolSpeaker* speaker) noexcept { return speaker->quality(); }

void zolSpeaker_setIdleSuspend(zolSpeaker* speaker, unsigned int ms) noexcept { speaker->idleSuspend(ms); }

unsigned int zolSpeaker_getIdleSuspend(const zolSpeaker* speaker) noexcept { return speaker->idleSuspend(); }

void zolSpeaker_setAudibleVoices(zolSpeaker* speaker, unsigned int n) noexcept { speaker->audibleVoices(n); }

unsigned int zolSpeaker_getAudibleVoices(const zolSpeaker* speaker) noexcept { return speaker->audibleVoices(); }

void zolSpeaker_setVolumeMusics(zolSpeaker* speaker, unsigned int volume) noexcept {
    speaker->volumeMusics(volume);
}

unsigned int zolSpeaker_getVolumeMusics(const zolSpeaker* speaker) noexcept { return speaker->volumeMusics(); }

bool zolSpeaker_nextEvent(zolSpeaker* speaker, zolEvent* event) noexcept { return speaker->nextEvent(*event); }

unsigned long long zolSpeaker_droppedEvents(const zolSpeaker* speaker) noexcept { return speaker->droppedEvents(); }

bool zolSpeaker_waitEvent(zolSpeaker* speaker, zolEvent* event, unsigned int timeoutMs) noexcept {
    return speaker->waitEvent(*event, timeoutMs);
}

intptr_t zolSpeaker_eventHandle(zolSpeaker* speaker) noexcept { return speaker->eventHandle(); }

void zolSpeaker_fadeSounds(zolSpeaker* speaker, unsigned int volume, unsigned int ms) noexcept {
    speaker->fadeSounds(volume, ms);
}

void zolSpeaker_fadeMusics(zolSpeaker* speaker, unsigned int volume, unsigned int ms) noexcept {
    speaker->fadeMusics(volume, ms);
}

void zolSpeaker_stopSoundsWithRamp(zolSpeaker* speaker, unsigned int rampMs) noexcept { speaker->stopSounds(rampMs); }

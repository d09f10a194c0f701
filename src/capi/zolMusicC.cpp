// C entry points of zolMusic: each forwards to one method.
#include "zol.h"

#include <new>

#include "zolMusic.hpp"

zolMusic* zolMusic_create(void) noexcept { return new (std::nothrow) zolMusic(); }

void zolMusic_destroy(zolMusic* music) noexcept { delete music; }

void zolMusic_setVolume(zolMusic* music, unsigned int volume) noexcept { music->volume(volume); }

unsigned int zolMusic_getVolume(const zolMusic* music) noexcept { return music->volume(); }

void zolMusic_setFrequency(zolMusic* music, unsigned int hz) noexcept { music->frequency(hz); }

unsigned int zolMusic_getFrequency(const zolMusic* music) noexcept { return music->frequency(); }

void zolMusic_setSpeed(zolMusic* music, unsigned int speed) noexcept { music->speed(speed); }

unsigned int zolMusic_getSpeed(const zolMusic* music) noexcept { return music->speed(); }

void zolMusic_setLoop(zolMusic* music, bool loop) noexcept { music->loop(loop); }

bool zolMusic_getLoop(const zolMusic* music) noexcept { return music->loop(); }

void zolMusic_setPan(zolMusic* music, unsigned int pan) noexcept { music->pan(pan); }

unsigned int zolMusic_getPan(const zolMusic* music) noexcept { return music->pan(); }

// The path loaders ignore their flags.
int zolMusic_loadFile(zolMusic* music, const wchar_t* path) noexcept { return music->load(path, 0u); }

int zolMusic_loadFileUtf8(zolMusic* music, const char* utf8Path) noexcept { return music->load(utf8Path, 0u); }

// Always a copy, as for sounds: a C caller cannot tie a borrowed image's life to the module.
int zolMusic_loadMemory(zolMusic* music, const void* data, unsigned int size, unsigned int flags) noexcept {
    return music->load(const_cast<void*>(data), size, flags | ZOL_LOAD_COPY);
}

int zolMusic_loadResource(zolMusic* music, zolModuleHandle module, unsigned long id, unsigned int flags) noexcept {
    return music->load(module, id, flags);
}

bool zolMusic_loaded(const zolMusic* music) noexcept { return music->loaded(); }

unsigned int zolMusic_tracks(const zolMusic* music) noexcept { return music->tracks(); }

unsigned int zolMusic_songLength(const zolMusic* music) noexcept { return music->songLength(); }

unsigned int zolMusic_patterns(const zolMusic* music) noexcept { return music->patterns(); }

unsigned long long zolMusic_duration(const zolMusic* music, unsigned int rate) noexcept {
    return music->duration(rate);
}

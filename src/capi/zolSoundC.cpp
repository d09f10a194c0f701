// C entry points of zolSound: each forwards to one method.
#include "zol.h"

#include <new>

#include "zolSound.hpp"

zolSound* zolSound_create(void) noexcept { return new (std::nothrow) zolSound(); }

void zolSound_destroy(zolSound* sound) noexcept { delete sound; }

void zolSound_setVolume(zolSound* sound, unsigned int volume) noexcept { sound->volume(volume); }

unsigned int zolSound_getVolume(const zolSound* sound) noexcept { return sound->volume(); }

void zolSound_setFadeout(zolSound* sound, unsigned int ms) noexcept { sound->fadeout(ms); }

void zolSound_setFrequency(zolSound* sound, unsigned int hz) noexcept { sound->frequency(hz); }

unsigned int zolSound_getFrequency(const zolSound* sound) noexcept { return sound->frequency(); }

void zolSound_setSpeed(zolSound* sound, unsigned int speed) noexcept { sound->speed(speed); }

unsigned int zolSound_getSpeed(const zolSound* sound) noexcept { return sound->speed(); }

void zolSound_setLoop(zolSound* sound, bool loop) noexcept { sound->loop(loop); }

bool zolSound_getLoop(const zolSound* sound) noexcept { return sound->loop(); }

void zolSound_setLoopRegion(zolSound* sound, unsigned int start, unsigned int end) noexcept {
    sound->loopRegion(start, end);
}

unsigned int zolSound_getLoopStart(const zolSound* sound) noexcept { return sound->loopStart(); }

unsigned int zolSound_getLoopEnd(const zolSound* sound) noexcept { return sound->loopEnd(); }

void zolSound_setPan(zolSound* sound, unsigned int pan) noexcept { sound->pan(pan); }

unsigned int zolSound_getPan(const zolSound* sound) noexcept { return sound->pan(); }

void zolSound_setMaxplaybacks(zolSound* sound, int count) noexcept { sound->maxplaybacks(count); }

int zolSound_getMaxplaybacks(const zolSound* sound) noexcept { return sound->maxplaybacks(); }

void zolSound_setMaxDecodedSeconds(zolSound* sound, unsigned int seconds) noexcept {
    sound->maxDecodedSeconds(seconds);
}

unsigned int zolSound_getMaxDecodedSeconds(const zolSound* sound) noexcept { return sound->maxDecodedSeconds(); }

// The path loaders ignore their flags.
int zolSound_loadFile(zolSound* sound, const wchar_t* path) noexcept { return sound->load(path, 0u); }

int zolSound_loadFileUtf8(zolSound* sound, const char* utf8Path) noexcept { return sound->load(utf8Path, 0u); }

// A C caller cannot keep a borrowed image alive in step with the sound, so the sound always
// copies. The memory loader only reads the image (it also serves read-only resources).
int zolSound_loadMemory(zolSound* sound, const void* data, unsigned int size, unsigned int flags) noexcept {
    return sound->load(const_cast<void*>(data), size, flags | ZOL_LOAD_COPY);
}

int zolSound_loadResource(zolSound* sound, zolModuleHandle module, unsigned long id, unsigned int flags) noexcept {
    return sound->load(module, id, flags);
}

bool zolSound_loaded(const zolSound* sound) noexcept { return sound->loaded(); }

unsigned int zolSound_frames(const zolSound* sound) noexcept { return sound->frames(); }

unsigned int zolSound_rate(const zolSound* sound) noexcept { return sound->rate(); }

unsigned int zolSound_bits(const zolSound* sound) noexcept { return sound->bits(); }

unsigned int zolSound_channels(const zolSound* sound) noexcept { return sound->channels(); }

unsigned int zolSound_formatTag(const zolSound* sound) noexcept { return sound->formatTag(); }

unsigned int zolSound_fileBits(const zolSound* sound) noexcept { return sound->fileBits(); }

unsigned int zolSound_fileChannels(const zolSound* sound) noexcept { return sound->fileChannels(); }

unsigned int zolSound_fileRate(const zolSound* sound) noexcept { return sound->fileRate(); }

unsigned int zolSound_blockAlign(const zolSound* sound) noexcept { return sound->blockAlign(); }

unsigned int zolSound_framesPerBlock(const zolSound* sound) noexcept { return sound->framesPerBlock(); }

unsigned long long zolSound_dataOffset(const zolSound* sound) noexcept { return sound->dataOffset(); }

unsigned int zolSound_dataSize(const zolSound* sound) noexcept { return sound->dataSize(); }

unsigned int zolSound_coefficientPairs(const zolSound* sound) noexcept { return sound->coefficientPairs(); }

int zolSound_coefficient(const zolSound* sound, unsigned int pair, unsigned int which) noexcept {
    return sound->coefficient(pair, which);
}

const char* zolSound_encodingName(const zolSound* sound) noexcept { return sound->encodingName(); }

const char* zolSound_refusal(const zolSound* sound) noexcept { return sound->refusal(); }

void zolSound_setPriority(zolSound* sound, unsigned int priority) noexcept { sound->priority(priority); }

unsigned int zolSound_getPriority(const zolSound* sound) noexcept { return sound->priority(); }

// C entry points of zolStream: each forwards to one method.
#include "zol.h"

#include <new>

#include "zolStream.hpp"

zolStream* zolStream_create(void) noexcept { return new (std::nothrow) zolStream(); }

void zolStream_destroy(zolStream* stream) noexcept { delete stream; }

int zolStream_loadMemory(zolStream* stream, const void* data, size_t size, bool copy) noexcept {
    return stream->load(data, size, copy);
}

int zolStream_loadFile(zolStream* stream, const wchar_t* path) noexcept { return stream->load(path); }

int zolStream_loadFileUtf8(zolStream* stream, const char* utf8Path) noexcept { return stream->load(utf8Path); }

int zolStream_loadResource(zolStream* stream, zolModuleHandle module, unsigned long id) noexcept {
    return stream->load(module, id);
}

void zolStream_unload(zolStream* stream) noexcept { stream->unload(); }

bool zolStream_loaded(const zolStream* stream) noexcept { return stream->loaded(); }

const char* zolStream_refusal(const zolStream* stream) noexcept { return stream->refusal(); }

const char* zolStream_codec(const zolStream* stream) noexcept { return stream->codec(); }

unsigned int zolStream_rate(const zolStream* stream) noexcept { return stream->rate(); }

unsigned int zolStream_channels(const zolStream* stream) noexcept { return stream->channels(); }

unsigned long long zolStream_length(const zolStream* stream) noexcept { return stream->length(); }

void zolStream_loopRegion(zolStream* stream, unsigned long long start, unsigned long long end) noexcept {
    stream->loopRegion(start, end);
}

unsigned long long zolStream_loopStart(const zolStream* stream) noexcept { return stream->loopStart(); }

unsigned long long zolStream_loopEnd(const zolStream* stream) noexcept { return stream->loopEnd(); }

void zolStream_setLoop(zolStream* stream, bool loop) noexcept { stream->loop(loop); }

bool zolStream_getLoop(const zolStream* stream) noexcept { return stream->loop(); }

void zolStream_setLoopCount(zolStream* stream, unsigned int times) noexcept { stream->loopCount(times); }

unsigned int zolStream_getLoopCount(const zolStream* stream) noexcept { return stream->loopCount(); }

unsigned long long zolStream_underruns(const zolStream* stream) noexcept { return stream->underruns(); }

// Opening a stream and its settings; decoding it is the feeder's (zolStreamFill.cpp).
#include "zolStream.hpp"

#include <string.h>

#include <new>

#include "asset/zolStreamState.hpp"
#include "asset/zolWaveStreamDecoder.hpp"
#include "speaker/zolStreamFeeder.hpp"
#include "platform/zolSystem.hpp"
#include "zolConstants.h"
#include "zolUtility.hpp"

const uint64_t zolStream::unknownLength;

zolStream::zolStream() : state(nullptr), failedRefusal("") {}

zolStream::~zolStream() { unload(); }

int zolStream::load(const void* data, size_t size, bool copy) {
    unload();
    failedRefusal = "";
    if (!data) return ZOL_ERROR_NO_MEMORY;
    std::unique_ptr<zolStreamState> made(new (std::nothrow) zolStreamState());
    if (!made) return ZOL_ERROR_NO_MEMORY;
    const unsigned char* image = static_cast<const unsigned char*>(data);
    if (copy) {
        made->copy.reset(new (std::nothrow) unsigned char[size ? size : 1]);
        if (!made->copy) return ZOL_ERROR_NO_MEMORY;
        if (size) memcpy(made->copy.get(), image, size);
        image = made->copy.get();
    }
    return open(made.release(), zolDetectCodec(image, size), zolImageReader(image, size), zolMissingFields::malformed);
}

int zolStream::load(const wchar_t* path) {
    unload();
    failedRefusal = "";
    std::unique_ptr<zolStreamState> made(new (std::nothrow) zolStreamState());
    if (!made) return ZOL_ERROR_NO_MEMORY;
    if (const int failed = made->file.open(path)) return failed;
    const zolImageReader source(made->file.stream(), made->file.size());
    return open(made.release(), zolDetectCodec(source), source, zolMissingFields::readAsZero);
}

int zolStream::load(const char* utf8Path) {
    unload();
    wchar_t widePath[zolUtility::maxPath];
    if (!utf8Path || !zolWidenUtf8(utf8Path, widePath, zolUtility::maxPath)) {
        failedRefusal = "";
        return ZOL_ERROR_NOT_FOUND;
    }
    return load(widePath);
}

int zolStream::load(zolModuleHandle module, unsigned long id) {
    unload();
    failedRefusal = "";
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    if (!zolFindResource(module, "WAVE", static_cast<unsigned int>(id & 0xFFFF), &bytes, &size)) return ZOL_ERROR_NOT_FOUND;
    return load(bytes, size, false);
}

int zolStream::open(zolStreamState* opening, zolCodec codec, const zolImageReader& source, zolMissingFields missing) {
    std::unique_ptr<zolStreamState> made(opening);
    // Anything not compressed is read as WAVE, as a sound is.
    const char* why = nullptr;
    const int opened = codec == zolCodec::none ? zolOpenWaveDecoder(source, missing, &made->decoder, &why)
                                               : zolOpenDecoder(codec, source, &made->decoder, &why);
    if (opened != ZOL_OK) {
        // Kept for refusal(): the state goes, its text is static.
        failedRefusal = opened == ZOL_ERROR_UNSUPPORTED && why ? why : "";
        return opened;
    }
    made->codecName = codec == zolCodec::none ? "WAVE" : zolCodecName(codec);
    zolDecoder& decoder = *made->decoder;
    made->rate = decoder.rate();
    made->fileChannels = decoder.channels();
    if (made->fileChannels > 2) {
        if (!zolStereoMixFor(decoder.order(), made->fileChannels, &made->downmix)) {
            failedRefusal = "more than two channels in a layout with no downmix";
            return ZOL_ERROR_UNSUPPORTED;
        }
        made->scratch.reset(new (std::nothrow) int16_t[static_cast<size_t>(made->fileChannels) * zolStreamFeedFrames]);
        if (!made->scratch) return ZOL_ERROR_NO_MEMORY;
    }
    made->channels = made->fileChannels > 2 ? 2 : made->fileChannels;
    made->seekBlock.reset(new (std::nothrow) int16_t[static_cast<size_t>(made->channels) * zolStreamFeedFrames]);
    if (!made->seekBlock) return ZOL_ERROR_NO_MEMORY;
    made->length = decoder.length();
    made->fileLoop = decoder.loop();
    made->restoreFileLoop();
    failedRefusal = "";
    state = made.release();
    return ZOL_OK;
}

void zolStream::unload() {
    if (!state) return;
    zolStreamUnbind(*state);
    delete state;
    state = nullptr;
}

bool zolStream::loaded() const { return state != nullptr; }

const char* zolStream::refusal() const { return failedRefusal; }

const char* zolStream::codec() const { return state ? state->codecName : nullptr; }

unsigned int zolStream::rate() const { return state ? state->rate : 0; }

unsigned int zolStream::channels() const { return state ? state->channels : 0; }

uint64_t zolStream::length() const { return state ? state->length : unknownLength; }

void zolStream::loopRegion(uint64_t start, uint64_t end) {
    if (!state) return;
    state->settings.enter();
    const bool outside = state->length != unknownLength && end > state->length;
    if (start >= end || outside) {
        state->restoreFileLoop();
    } else {
        state->loopFrom = start;
        state->loopTo = end;
    }
    state->settings.leave();
}

uint64_t zolStream::loopStart() const {
    if (!state) return 0;
    state->settings.enter();
    const uint64_t start = state->loopFrom;
    state->settings.leave();
    return start;
}

uint64_t zolStream::loopEnd() const {
    if (!state) return 0;
    state->settings.enter();
    const uint64_t end = state->loopTo;
    state->settings.leave();
    return end;
}

void zolStream::loop(bool on) {
    if (state) state->looping.store(on, std::memory_order_relaxed);
}

bool zolStream::loop() const { return state && state->looping.load(std::memory_order_relaxed); }

void zolStream::loopCount(unsigned int times) {
    if (state) state->loopTimes.store(times, std::memory_order_relaxed);
}

unsigned int zolStream::loopCount() const { return state ? state->loopTimes.load(std::memory_order_relaxed) : 0; }

unsigned long long zolStream::underruns() const {
    return state ? state->underruns.load(std::memory_order_relaxed) : 0;
}

#include "asset/zolTrackerModule.hpp"

#include <string.h>

#include <new>

#include "asset/zolWideSamples.hpp"
#include "zolConstants.h"

unsigned int zolTrackerModule::sampleCount() const {
    unsigned int count = 0;
    for (const Instrument& instrument : instruments) count += static_cast<unsigned int>(instrument.samples.size());
    return count;
}

void zolTrackerModule::buildBank() {
    size_t bytes = 0;
    for (const Instrument& instrument : instruments)
        for (const Sample& s : instrument.samples) bytes += s.frames.size();
    bank.resize(bytes);
    wideBank.resize(2 * bytes);
    size_t at = 0;
    for (Instrument& instrument : instruments)
        for (Sample& s : instrument.samples) {
            s.bankOffset = at;
            for (int16_t frame : s.frames) {
                zolPutWideFrame(wideBank.data(), at, frame >> 1);
                bank[at++] = static_cast<unsigned char>(frame >> 8);
            }
        }
}

namespace {
bool isScreamTracker3(const unsigned char* image, size_t size) { return size >= 48 && memcmp(image + 44, "SCRM", 4) == 0; }

bool isFastTracker2(const unsigned char* image, size_t size) {
    if (size < 60 || memcmp(image, "Extended Module: ", 17) != 0) return false;
    const unsigned int version = image[58] | (image[59] << 8);
    return version >= 0x0102 && version <= 0x0104;
}
} // namespace

bool zolIsTrackerModule(const unsigned char* image, size_t size) {
    return image && (isFastTracker2(image, size) || isScreamTracker3(image, size));
}

int zolLoadTrackerModule(const unsigned char* image, size_t size, std::unique_ptr<zolTrackerModule>& module) {
    module.reset();
    if (!zolIsTrackerModule(image, size)) return ZOL_ERROR_UNSUPPORTED;
    std::unique_ptr<zolTrackerModule> loaded(new (std::nothrow) zolTrackerModule);
    if (!loaded) return ZOL_ERROR_NO_MEMORY;
    const int result = isFastTracker2(image, size) ? zolLoadFastTracker2(image, size, *loaded)
                                                   : zolLoadScreamTracker3(image, size, *loaded);
    if (result != ZOL_OK) return result;
    try {
        loaded->buildBank();
    } catch (const std::bad_alloc&) {
        return ZOL_ERROR_NO_MEMORY;
    }
    module = std::move(loaded);
    return ZOL_OK;
}

// C entry points of zolWinMM, the device driver a C host picks a device and block length for.
#include "zol.h"

#include <new>

#include "zolWinMM.hpp"

zolWinMM* zolWinMM_create(const char* device, unsigned int blockMs) noexcept {
    return new (std::nothrow) zolWinMM(device, blockMs);
}

void zolWinMM_destroy(zolWinMM* driver) noexcept { delete driver; }

zolDriver* zolWinMM_driver(zolWinMM* driver) noexcept { return driver; }

bool zolWinMM_onNullDevice(const zolWinMM* driver) noexcept { return driver->onNullDevice(); }

unsigned int zolWinMM_blockLength(const zolWinMM* driver) noexcept { return driver->blockLength(); }

unsigned int zolWinMM_bufferLength(const zolWinMM* driver) noexcept { return driver->bufferLength(); }

unsigned int zolWinMM_underruns(const zolWinMM* driver) noexcept { return driver->underruns(); }

int zolWinMM_switchDevice(zolWinMM* driver, const char* name) noexcept { return driver->switchDevice(name); }

unsigned int zolWinMM_outputDevice(const zolWinMM* driver, char* name, unsigned int size) noexcept {
    return driver->outputDevice(name, size);
}

const char* zolWinMM_refusal(const zolWinMM* driver) noexcept { return driver->refusal(); }

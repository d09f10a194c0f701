// C entry points of zolRenderDriver, the driver a C host pulls the mix from.
#include "zol.h"

#include <new>

#include "zolRenderDriver.hpp"

zolRenderDriver* zolRenderDriver_create(void) noexcept { return new (std::nothrow) zolRenderDriver(); }

void zolRenderDriver_destroy(zolRenderDriver* driver) noexcept { delete driver; }

int zolRenderDriver_render(zolRenderDriver* driver, unsigned char* buffer, int bytes) noexcept {
    return driver->render(buffer, bytes);
}

zolDriver* zolRenderDriver_driver(zolRenderDriver* driver) noexcept { return driver; }

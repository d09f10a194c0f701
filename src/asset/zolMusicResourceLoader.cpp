#include "zolMusic.hpp"

#include "platform/zolSystem.hpp"
#include "zolConstants.h"

int zolMusic::load(zolModuleHandle module, unsigned long id, unsigned int) {
    destroy();
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!zolFindResource(module, "PTMOD", static_cast<unsigned int>(id & 0xFFFF), &data, &size))
        return ZOL_ERROR_NOT_FOUND;
    // Resource memory is only ever read.
    return useImage(const_cast<unsigned char*>(data), size, false);
}

#include "zolSound.hpp"

#include <limits.h>
#include <stddef.h>

#include "platform/zolSystem.hpp"
#include "zolConstants.h"

int zolSound::load(zolModuleHandle module, unsigned long id, unsigned int) {
    destroy();
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    if (!zolFindResource(module, "WAVE", static_cast<unsigned int>(id & 0xFFFF), &bytes, &size)) {
        return ZOL_ERROR_NOT_FOUND;
    }
    if (size > UINT_MAX) return ZOL_ERROR_MALFORMED;
    // PCM stays in the resource, which lives as long as the module is loaded.
    return load(const_cast<unsigned char*>(bytes), static_cast<unsigned int>(size), 0);
}

#include "zolMusic.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "asset/zolAssetFile.hpp"
#include "asset/zolModHeader.hpp"
#include "asset/zolTrackerModule.hpp"
#include "platform/zolSystem.hpp"
#include "zolConstants.h"
#include "zolUtility.hpp"

int zolMusic::load(const wchar_t* path, unsigned int) {
    destroy();
    zolAssetFile file;
    if (const int failed = file.open(path)) return failed;
    const uint64_t size = file.size();
    // Shorter than a MOD header may still be an S3M: useImage tells.
    if (size == 0 || size > SIZE_MAX) return ZOL_ERROR_MALFORMED;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
    if (!buffer) return ZOL_ERROR_NO_MEMORY;
    const size_t read = fread(buffer, 1, static_cast<size_t>(size), file.stream());
    const int result = read == static_cast<size_t>(size) ? useImage(buffer, read, false) : ZOL_ERROR_MALFORMED;
    if (result != ZOL_OK) {
        free(buffer);
        return result;
    }
    ownsData = true;
    return ZOL_OK;
}

int zolMusic::load(const char* utf8Path, unsigned int flags) {
    destroy();
    wchar_t widePath[zolUtility::maxPath];
    if (!utf8Path || !zolWidenUtf8(utf8Path, widePath, zolUtility::maxPath)) return ZOL_ERROR_NOT_FOUND;
    return load(widePath, flags);
}

int zolMusic::load(void* data, unsigned int size, unsigned int flags) {
    destroy();
    if (!data) return ZOL_ERROR_NO_MEMORY;
    return useImage(static_cast<unsigned char*>(data), size, (flags & ZOL_LOAD_COPY) != 0);
}

int zolMusic::useImage(unsigned char* image, size_t size, bool copy) {
    // XM and S3M are told by content first.
    if (zolIsTrackerModule(image, size)) return useTrackerImage(image, size, copy);
    if (size < zolModHeader::headerBytes) return ZOL_ERROR_MALFORMED;
    if (zolModHeader::tracks(image) == 0) return ZOL_ERROR_UNSUPPORTED;
    size_t used = size;
    if (copy) {
        // A truncated last sample is common in the wild: copy what there is, zero the rest.
        const size_t extent = zolModHeader::extent(image);
        unsigned char* buffer = static_cast<unsigned char*>(malloc(extent));
        if (!buffer) return ZOL_ERROR_NO_MEMORY;
        const size_t present = size < extent ? size : extent;
        memcpy(buffer, image, present);
        memset(buffer + present, 0, extent - present);
        image = buffer;
        used = extent;
    }
    moduleData = image;
    moduleSize = used;
    ownsData = copy;
    baseRate = 44100;
    playFrequency = 44100;
    playSpeed = 128;
    return ZOL_OK;
}

int zolMusic::useTrackerImage(unsigned char* image, size_t size, bool copy) {
    std::unique_ptr<zolTrackerModule> module;
    if (const int failed = zolLoadTrackerModule(image, size, module)) return failed;
    // The module holds all it plays; the image is kept only as the music's identity.
    if (copy) {
        unsigned char* buffer = static_cast<unsigned char*>(malloc(size));
        if (!buffer) return ZOL_ERROR_NO_MEMORY;
        memcpy(buffer, image, size);
        image = buffer;
    }
    trackerModule = module.release();
    moduleData = image;
    moduleSize = size;
    ownsData = copy;
    baseRate = 44100;
    playFrequency = 44100;
    playSpeed = 128;
    return ZOL_OK;
}

#include "asset/zolAssetFile.hpp"

#include "platform/zolSystem.hpp"
#include "zolConstants.h"
#include "zolUtility.hpp"

zolAssetFile::~zolAssetFile() {
    if (file) fclose(file);
}

int zolAssetFile::open(const wchar_t* path) {
    wchar_t fullPath[zolUtility::maxPath];
    if (!path || zolUtility::fullPathName(fullPath, path) == 0) return ZOL_ERROR_NOT_FOUND;
    switch (zolOpenRegularFile(fullPath, &file, &bytes)) {
    case zolFileOpened:
        return ZOL_OK;
    case zolFileNotRegular:
        return ZOL_ERROR_MALFORMED;
    case zolFileMissing:
    default:
        return ZOL_ERROR_NOT_FOUND;
    }
}

// The file side of the file loaders.
#ifndef ZOL_ASSET_FILE_HPP
#define ZOL_ASSET_FILE_HPP

#include <stdint.h>
#include <stdio.h>
#include <wchar.h>

// A host's file opened for a loader; closed when it goes.
class zolAssetFile {
public:
    zolAssetFile() = default;
    ~zolAssetFile();
    zolAssetFile(const zolAssetFile&) = delete;
    zolAssetFile& operator=(const zolAssetFile&) = delete;

    // A relative name is resolved against the executable's folder. 0 with the file open;
    // -200 when no full path can be formed or the file cannot be opened; -300 for a folder or
    // anything else that is not a regular file.
    int open(const wchar_t* path);
    FILE* stream() const { return file; }
    // The file's real size, which bounds every read and allocation of a loader.
    uint64_t size() const { return bytes; }

private:
    FILE* file = nullptr;
    uint64_t bytes = 0;
};

#endif

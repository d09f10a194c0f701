// A file on a tmpfs that a fuzz target rewrites with each input, so that the file loaders read
// the bytes through the file system as a host's files are read.
#ifndef ZOL_FUZZ_FILE_HPP
#define ZOL_FUZZ_FILE_HPP

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zolConstants.h"
#include "zolFuzzPlayback.hpp"

class zolFuzzFile {
public:
    // One file per process, so that parallel fuzzing jobs never share it.
    explicit zolFuzzFile(const char* suffix) {
        const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path = std::string(folder) + "/zol-fuzz-" + std::to_string(getpid()) + suffix;
    }
    ~zolFuzzFile() { unlink(path.c_str()); }
    zolFuzzFile(const zolFuzzFile&) = delete;
    zolFuzzFile& operator=(const zolFuzzFile&) = delete;

    // Replaces the file's content; aborts when it cannot, since every later load would then
    // test the wrong bytes.
    const char* write(const uint8_t* data, size_t size) {
        FILE* file = fopen(path.c_str(), "wb");
        if (!file) abort();
        const bool written = (size == 0 || fwrite(data, 1, size, file) == size);
        if (fclose(file) != 0 || !written) abort();
        return path.c_str();
    }

    // Writes the input and loads it into the asset through the file loader: the result is one
    // of the file loaders' codes, and the asset holds something exactly when it is ZOL_OK.
    template <class Asset>
    int load(Asset& asset, const uint8_t* data, size_t size) {
        const int result = asset.load(write(data, size), 0);
        zolFuzz::require(result == ZOL_OK || result == ZOL_ERROR_NO_MEMORY ||
                         result == ZOL_ERROR_UNSUPPORTED || result == ZOL_ERROR_MALFORMED);
        zolFuzz::require(asset.loaded() == (result == ZOL_OK));
        return result;
    }

private:
    std::string path;
};

// The same bytes as a memory image that is never empty, so that the memory loader gets an
// address even for no bytes.
inline std::vector<uint8_t> zolFuzzImage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    image.push_back(0);
    return image;
}

#endif

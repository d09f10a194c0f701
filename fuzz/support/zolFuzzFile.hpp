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

private:
    std::string path;
};

#endif

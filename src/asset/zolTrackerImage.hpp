// Bounded little-endian reads from a module image for the tracker loaders: a field that does
// not lie wholly inside the image reads as 0, and spans are checked before anything is copied.
#ifndef ZOL_ASSET_TRACKER_IMAGE_HPP
#define ZOL_ASSET_TRACKER_IMAGE_HPP

#include <stddef.h>
#include <stdint.h>
#include <string.h>

struct zolTrackerImage {
    const unsigned char* data;
    size_t size;

    // Whether bytes bytes from offset lie inside the image.
    bool holds(size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
    unsigned int byte(size_t offset) const { return holds(offset, 1) ? data[offset] : 0; }
    unsigned int word(size_t offset) const { return holds(offset, 2) ? data[offset] | (data[offset + 1] << 8) : 0; }
    uint32_t dword(size_t offset) const {
        return holds(offset, 4) ? static_cast<uint32_t>(word(offset)) | (static_cast<uint32_t>(word(offset + 2)) << 16)
                                : 0;
    }
    // Copies a name of at most bytes bytes (and below the destination's size), cut at its first
    // NUL; bytes outside the image are left out.
    template <size_t N> void name(size_t offset, size_t bytes, char (&to)[N]) const {
        memset(to, 0, N);
        for (size_t i = 0; i < bytes && i + 1 < N && holds(offset + i, 1) && data[offset + i]; ++i)
            to[i] = static_cast<char>(data[offset + i]);
    }
};

#endif

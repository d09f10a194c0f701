// The only way the decoders reach a file's bytes: a cursor over the memory image, so that no
// read, however a file lies, lands outside it.
#ifndef ZOL_ASSET_IMAGE_READER_HPP
#define ZOL_ASSET_IMAGE_READER_HPP

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

class zolImageReader {
public:
    zolImageReader(const unsigned char* image, size_t size) : bytes(image), byteCount(size) {}

    // Copies up to count bytes from the cursor; returns how many it copied.
    size_t read(void* out, size_t count) {
        const size_t left = byteCount - cursor;
        const size_t copied = count < left ? count : left;
        if (copied) memcpy(out, bytes + cursor, copied);
        cursor += copied;
        return copied;
    }

    // As fseek, within [0, size]; false leaves the cursor where it was.
    bool seek(int64_t offset, int whence) {
        const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? cursor : byteCount;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return false;
        if (offset < 0 ? uint64_t(0) - uint64_t(offset) > base : uint64_t(offset) > byteCount - base) return false;
        cursor = static_cast<size_t>(base + uint64_t(offset));
        return true;
    }

    uint64_t tell() const { return cursor; }
    uint64_t length() const { return byteCount; }
    bool atEnd() const { return cursor == byteCount; }
    const unsigned char* image() const { return bytes; }

private:
    const unsigned char* bytes;
    size_t byteCount;
    size_t cursor = 0;
};

#endif

// The only way the decoders reach a file's bytes: a cursor over the memory image, or over an
// open file read through its own small buffer, so that no read, however a file lies, lands
// outside it, and a long file is never held whole.
#ifndef ZOL_ASSET_IMAGE_READER_HPP
#define ZOL_ASSET_IMAGE_READER_HPP

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

class zolImageReader {
public:
    zolImageReader(const unsigned char* image, size_t size) : bytes(image), byteCount(size) {}
    // Over a file of size bytes that the caller keeps open, and reads from nowhere else
    // while this reader is in use.
    zolImageReader(FILE* open, uint64_t size) : file(open), byteCount(size) {}

    // Copies up to count bytes from the cursor; returns how many it copied.
    size_t read(void* out, size_t count) {
        const uint64_t left = byteCount - cursor;
        size_t copied = count < left ? count : static_cast<size_t>(left);
        if (copied == 0) return 0;
        if (file) {
            copied = readFile(out, copied);
        } else {
            memcpy(out, bytes + cursor, copied);
        }
        cursor += copied;
        return copied;
    }

    // As fseek, within [0, size]; false leaves the cursor where it was.
    bool seek(int64_t offset, int whence) {
        const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? cursor : byteCount;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return false;
        if (offset < 0 ? uint64_t(0) - uint64_t(offset) > base : uint64_t(offset) > byteCount - base) return false;
        cursor = base + uint64_t(offset);
        return true;
    }

    uint64_t tell() const { return cursor; }
    uint64_t length() const { return byteCount; }
    bool atEnd() const { return cursor == byteCount; }

private:
    // The file moves only where the cursor moved away from its last read.
    size_t readFile(void* out, size_t count) {
        if (filePosition != cursor) {
#ifdef _WIN32
            if (_fseeki64(file, static_cast<__int64>(cursor), SEEK_SET) != 0) return 0;
#else
            if (fseeko(file, static_cast<off_t>(cursor), SEEK_SET) != 0) return 0;
#endif
        }
        const size_t got = fread(out, 1, count, file);
        filePosition = cursor + got;
        return got;
    }

    const unsigned char* bytes = nullptr;
    FILE* file = nullptr;
    uint64_t byteCount;
    uint64_t cursor = 0;
    uint64_t filePosition = UINT64_MAX;
};

#endif

#include "zolSound.hpp"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include "asset/codec/zolCodec.hpp"
#include "asset/zolAssetFile.hpp"
#include "asset/zolWaveChunks.hpp"
#include "platform/zolSystem.hpp"
#include "zolConstants.h"
#include "zolUtility.hpp"

namespace {

class zolFileWaveSource final : public zolWaveSource {
public:
    // The file's size bounds the walk and the data chunk, as an image's size does.
    zolFileWaveSource(FILE* f, uint64_t size) : file(f), bytes(size) {}

    uint64_t length() const override { return bytes; }

    size_t read(uint64_t offset, unsigned char* out, size_t count) override {
        if (offset >= bytes || offset > static_cast<uint64_t>(LONG_MAX)) return 0;
        if (fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
        return fread(out, 1, count, file);
    }

private:
    FILE* file;
    uint64_t bytes;
};

// Finds the data chunk and reads its body, in one read, into a new buffer. 0, -10, -100, -300.
int readDataBody(FILE* file, uint64_t size, zolWaveLayout* layout, unsigned char** body) {
    zolFileWaveSource source(file, size);
    const int result = zolReadWaveLayout(source, zolMissingFields::readAsZero, layout);
    if (result != ZOL_OK) return result;
    if (layout->dataSize == 0) {
        layout->refusal = "empty data chunk";
        return ZOL_ERROR_MALFORMED;
    }
    unsigned char* buffer = static_cast<unsigned char*>(malloc(layout->dataSize));
    if (!buffer) return ZOL_ERROR_NO_MEMORY;
    if (source.read(layout->dataOffset, buffer, layout->dataSize) != layout->dataSize) {
        free(buffer);
        layout->refusal = "data chunk unreadable";
        return ZOL_ERROR_MALFORMED;
    }
    *body = buffer;
    return ZOL_OK;
}

// The whole file in a new buffer. 0, -10, -300 (a file that changed under us).
int readWholeFile(FILE* file, uint64_t size, unsigned char** image) {
    if (size > SIZE_MAX) return ZOL_ERROR_MALFORMED;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(size ? static_cast<size_t>(size) : 1));
    if (!buffer) return ZOL_ERROR_NO_MEMORY;
    if (fseek(file, 0, SEEK_SET) != 0 || fread(buffer, 1, static_cast<size_t>(size), file) != size) {
        free(buffer);
        return ZOL_ERROR_MALFORMED;
    }
    *image = buffer;
    return ZOL_OK;
}

} // namespace

int zolSound::load(const wchar_t* path, unsigned int) {
    destroy();
    zolAssetFile file;
    if (const int failed = file.open(path)) return failed;
    unsigned char head[16];
    const size_t headBytes = fread(head, 1, sizeof head, file.stream());
    if (zolMayBeCompressed(head, headBytes)) {
        unsigned char* image = nullptr;
        if (const int failed = readWholeFile(file.stream(), file.size(), &image)) return failed;
        const zolCodec codec = zolDetectCodec(image, static_cast<size_t>(file.size()));
        const int result = codec == zolCodec::none ? ZOL_OK : takeCompressed(codec, image, static_cast<size_t>(file.size()));
        free(image);
        if (codec != zolCodec::none) return result;
    }
    zolWaveLayout layout = zolWaveLayout();
    unsigned char* body = nullptr;
    const int result = readDataBody(file.stream(), file.size(), &layout, &body);
    noteFileFacts(layout);
    if (result != ZOL_OK) return result;
    return takeSamples(layout, body, true);
}

int zolSound::load(const char* utf8Path, unsigned int flags) {
    wchar_t widePath[zolUtility::maxPath];
    if (!utf8Path || !zolWidenUtf8(utf8Path, widePath, zolUtility::maxPath)) {
        destroy();
        return ZOL_ERROR_NOT_FOUND;
    }
    return load(widePath, flags);
}

#include "zolSound.hpp"

#include <stdlib.h>
#include <string.h>

#include "asset/codec/zolCodec.hpp"
#include "asset/zolWaveChunks.hpp"
#include "zolConstants.h"

namespace {

class zolMemoryWaveSource final : public zolWaveSource {
public:
    zolMemoryWaveSource(const unsigned char* image, unsigned int size) : bytes(image), byteCount(size) {}

    uint64_t length() const override { return byteCount; }

    size_t read(uint64_t offset, unsigned char* out, size_t count) override {
        if (offset >= byteCount) return 0;
        const uint64_t available = byteCount - offset;
        const size_t copied = available < count ? static_cast<size_t>(available) : count;
        memcpy(out, bytes + offset, copied);
        return copied;
    }

private:
    const unsigned char* bytes;
    uint64_t byteCount;
};

} // namespace

int zolSound::load(void* memory, unsigned int size, unsigned int flags) {
    destroy();
    if (!memory) return ZOL_ERROR_NO_MEMORY;
    unsigned char* const image = static_cast<unsigned char*>(memory);
    const zolCodec codec = zolDetectCodec(image, size);
    if (codec != zolCodec::none) return takeCompressed(codec, image, size);
    zolMemoryWaveSource source(image, size);
    zolWaveLayout layout;
    const int result = zolReadWaveLayout(source, zolMissingFields::malformed, &layout);
    noteFileFacts(layout);
    if (result != ZOL_OK) return result;

    unsigned char* body = image + layout.dataOffset;
    const bool playedAsIs = layout.encoding == zolWaveEncoding::pcm8 || layout.encoding == zolWaveEncoding::pcm16;
    const bool copyPcm = playedAsIs && (flags & ZOL_LOAD_COPY) != 0;
    if (copyPcm) {
        // An empty body still needs its own buffer to count as loaded.
        unsigned char* copy = static_cast<unsigned char*>(malloc(layout.dataSize ? layout.dataSize : 1));
        if (!copy) return ZOL_ERROR_NO_MEMORY;
        memcpy(copy, body, layout.dataSize);
        body = copy;
    }
    // Other encodings are decoded into a buffer of their own; the image stays the caller's.
    return takeSamples(layout, body, copyPcm);
}

// Contract: for any file content, the file loader returns one of its result codes without
// leaking, and what it loads plays for four blocks without reading past its samples. The file
// loader lends fields missing from a short fmt chunk as zeros where the memory loader refuses
// the image, so whatever the memory loader accepts, the file loader loads to the same sound,
// except an empty data chunk, which only the file loader refuses.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "zolFuzzFile.hpp"
#include "zolFuzzPlayback.hpp"
#include "zolTestAccess.hpp"

using zolFuzz::require;

namespace {

unsigned int sampleBytes(const zolSound& sound) {
    return sound.frames() * (sound.bits() / 8) * sound.channels();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT_MAX) return 0;
    static zolFuzzFile file(".wav");
    zolSound fromFile;
    const int result = file.load(fromFile, data, size);
    std::vector<uint8_t> image = zolFuzzImage(data, size);
    zolSound fromMemory;
    if (fromMemory.load(image.data(), static_cast<unsigned int>(size), ZOL_LOAD_COPY) == ZOL_OK && result != ZOL_OK) {
        require(result == ZOL_ERROR_MALFORMED && fromMemory.frames() == 0);
    } else if (fromMemory.loaded()) {
        require(fromFile.frames() == fromMemory.frames() && fromFile.rate() == fromMemory.rate() &&
                fromFile.bits() == fromMemory.bits() && fromFile.channels() == fromMemory.channels());
        require(memcmp(zolTestAccess::sampleData(fromFile), zolTestAccess::sampleData(fromMemory),
                       sampleBytes(fromFile)) == 0);
    }
    if (result == ZOL_OK) zolFuzz::playFourBlocks(fromFile);
    return 0;
}

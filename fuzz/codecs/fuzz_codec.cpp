// Contract: for any bytes that start as the target's codec does, the memory and the file
// loader give the same result code, read nothing outside the image and leak nothing; a failed
// load leaves the sound empty, and what loads plays through the mixer for four blocks. The
// decode limit is short, so that a file claiming a long decode is refused quickly.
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

bool has(const uint8_t* data, size_t size, size_t offset, const char* magic) {
    const size_t length = strlen(magic);
    return size >= offset + length && memcmp(data + offset, magic, length) == 0;
}

// The first packet of an Ogg file starts after its page header and one-byte lacing value. A
// fmt chunk at byte 12 makes any image WAVE, which the sound targets fuzz.
bool startsAsThisCodec(const uint8_t* data, size_t size) {
    if (has(data, size, 12, "fmt ")) return false;
#if defined(ZOL_FUZZ_CODEC_VORBIS)
    return has(data, size, 0, "OggS") && has(data, size, 28, "\x01vorbis");
#elif defined(ZOL_FUZZ_CODEC_OPUS)
    return has(data, size, 0, "OggS") && has(data, size, 28, "OpusHead");
#elif defined(ZOL_FUZZ_CODEC_FLAC)
    return has(data, size, 0, "fLaC");
#else
    return has(data, size, 0, "ID3") || (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0);
#endif
}

const unsigned int fuzzDecodeSeconds = 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT_MAX || !startsAsThisCodec(data, size)) return 0;
    static zolFuzzFile file(".bin");
    zolSound fromMemory;
    fromMemory.maxDecodedSeconds(fuzzDecodeSeconds);
    // libFuzzer's buffer is exactly size bytes long, so any read past it is reported.
    const int memoryResult = fromMemory.load(const_cast<uint8_t*>(data), static_cast<unsigned int>(size), 0);
    require(fromMemory.loaded() == (memoryResult == ZOL_OK));
    zolSound fromFile;
    fromFile.maxDecodedSeconds(fuzzDecodeSeconds);
    const int fileResult = file.load(fromFile, data, size);
    require(fileResult == memoryResult);
    if (memoryResult != ZOL_OK) return 0;
    require(fromFile.frames() == fromMemory.frames() && fromFile.rate() == fromMemory.rate() &&
            fromFile.channels() == fromMemory.channels());
    require(memcmp(zolTestAccess::sampleData(fromFile), zolTestAccess::sampleData(fromMemory),
                   size_t(fromFile.frames()) * fromFile.channels() * 2) == 0);
    zolFuzz::playFourBlocks(fromMemory);
    return 0;
}

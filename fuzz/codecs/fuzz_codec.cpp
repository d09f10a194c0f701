// Contract: for any bytes that start as the target's codec does, the memory and the file
// loader give the same result code, read nothing outside the image and leak nothing; a failed
// load leaves the sound empty, and what loads plays through the mixer for four blocks. The
// decode limit is short, so that a file claiming a long decode is refused quickly. Ogg pages
// get their checksums rewritten first, or nearly every mutation would stop at the first one.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "zolFuzzFile.hpp"
#include "zolFuzzPlayback.hpp"
#include "zolOggPage.hpp"
#include "zolTestAccess.hpp"

using zolFuzz::require;

namespace {

bool has(const uint8_t* data, size_t size, size_t offset, const char* magic) {
    const size_t length = strlen(magic);
    return size >= offset + length && memcmp(data + offset, magic, length) == 0;
}

// The first packet of an Ogg file starts after its page header and one-byte lacing value.
bool startsAsThisCodec(const uint8_t* data, size_t size) {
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
    // An exact-size copy, so that any read past it is reported.
    std::vector<uint8_t> image(data, data + size);
#if defined(ZOL_FUZZ_CODEC_VORBIS) || defined(ZOL_FUZZ_CODEC_OPUS)
    for (size_t page = 0, length; (length = zolResealOggPage(image, page)) != 0;) page += length;
#endif
    data = image.data();
    static zolFuzzFile file(".bin");
    zolSound fromMemory;
    fromMemory.maxDecodedSeconds(fuzzDecodeSeconds);
    const int memoryResult = fromMemory.load(image.data(), static_cast<unsigned int>(size), 0);
    require(fromMemory.loaded() == (memoryResult == ZOL_OK));
    // Bytes the loader takes for WAVE (a fmt chunk at byte 12, a lone MPEG frame header) are
    // the sound targets' to fuzz: there the file loader is lenient by design.
    const char* codec = fromMemory.encodingName();
    const char* const compressed[] = {"Ogg Vorbis", "Ogg Opus", "FLAC", "MP3", "Ogg"};
    bool isCompressed = false;
    for (const char* name : compressed) isCompressed = isCompressed || strcmp(codec, name) == 0;
    if (!isCompressed) return 0;
    zolSound fromFile;
    fromFile.maxDecodedSeconds(fuzzDecodeSeconds);
    const int fileResult = file.load(fromFile, data, size);
    require(fileResult == memoryResult);
    if (memoryResult != ZOL_OK) return 0;
    require(fromFile.frames() == fromMemory.frames() && fromFile.rate() == fromMemory.rate() &&
            fromFile.channels() == fromMemory.channels());
#if !defined(ZOL_FUZZ_CODEC_MP3)
    // libmpg123 1.31.2 leaves some samples of crafted MPEG-2 joint-stereo frames undefined in
    // its own output buffer (valgrind shows it with the library alone; corpus seed
    // mpeg2_joint_stereo_undefined_samples): two decodes of one such file may differ there.
    require(memcmp(zolTestAccess::sampleData(fromFile), zolTestAccess::sampleData(fromMemory),
                   size_t(fromFile.frames()) * fromFile.channels() * 2) == 0);
#endif
    zolFuzz::playFourBlocks(fromMemory);
    return 0;
}

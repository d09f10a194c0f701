// Reads the MOD header bytewise: images in caller memory need not be aligned for
// struct_ModHeader, so nothing here goes through that type.
#ifndef ZOL_ASSET_MOD_HEADER_HPP
#define ZOL_ASSET_MOD_HEADER_HPP

#include <stddef.h>

namespace zolModHeader {

constexpr size_t headerBytes = 1084;
constexpr size_t sampleRecordsOffset = 20;
constexpr size_t sampleRecordBytes = 30;
constexpr unsigned int sampleRecords = 31;
constexpr size_t songLengthOffset = 950;
constexpr size_t restartPositionOffset = 951;
constexpr size_t orderTableOffset = 952;
constexpr unsigned int orderTableEntries = 128;
constexpr size_t signatureOffset = 1080;
constexpr size_t patternBytesPerTrack = 64 * 4; // 64 rows of one 4-byte cell

struct Sample {
    unsigned int lengthWords;
    unsigned int finetune;
    unsigned int volume;
    unsigned int loopStartWords;
    unsigned int loopLengthWords;
};

// The track count that a signature names; 0 when it names none.
unsigned int tracksOfSignature(const char* signature);
unsigned int tracks(const unsigned char* image);
// The song length byte as stored, which may exceed the order table.
unsigned int songLength(const unsigned char* image);
// The song length bounded to the order table's 128 entries, for every scan over it.
unsigned int usableSongLength(const unsigned char* image);
unsigned int restartPosition(const unsigned char* image);
unsigned int order(const unsigned char* image, unsigned int index);
// The highest pattern named in the song, plus one.
unsigned int patterns(const unsigned char* image);
// Record k = 0..30.
Sample sample(const unsigned char* image, unsigned int k);
// Where the samples start: header plus every pattern.
size_t sampleBase(const unsigned char* image, unsigned int trackCount);
// Header, patterns and samples as the header describes them.
size_t extent(const unsigned char* image);

} // namespace zolModHeader

#endif

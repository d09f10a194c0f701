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

// The track count that a ProTracker-style signature (M?K?, xCHN, xxCH) names; 0 when it names none.
unsigned int tracksOfSignature(const char* signature);
// The module's track count: its ProTracker-style signature's, or that of another tracker's
// multi-track signature of the same cells (FLT8, EXO8, OKTA, OCTA, CD61, CD81); 0 for none.
unsigned int tracks(const unsigned char* image);
// Startrekker's 8-track modules (FLT8, EXO8) store each pattern as two 4-track ones, tracks 0-3
// then 4-7, and their order table names the first of each pair.
bool pairedPatterns(const unsigned char* image);
// The song length byte as stored, which may exceed the order table.
unsigned int songLength(const unsigned char* image);
// The song length bounded to the order table's 128 entries, for every scan over it.
unsigned int usableSongLength(const unsigned char* image);
unsigned int restartPosition(const unsigned char* image);
unsigned int order(const unsigned char* image, unsigned int index);
// The pattern that order entry index plays (of paired patterns, the pair).
unsigned int patternOfOrder(const unsigned char* image, unsigned int index, bool paired);
// Where a cell lies in the image: track of row of pattern, in a module of trackCount tracks.
size_t cellOffset(bool paired, unsigned int trackCount, unsigned int pattern, unsigned int row, unsigned int track);
// The highest pattern the song plays, plus one.
unsigned int patterns(const unsigned char* image);
// Record k = 0..30.
Sample sample(const unsigned char* image, unsigned int k);
// Where the samples start: header plus every pattern.
size_t sampleBase(const unsigned char* image, unsigned int trackCount);
// Header, patterns and samples as the header describes them.
size_t extent(const unsigned char* image);

} // namespace zolModHeader

#endif

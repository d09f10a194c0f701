#include "asset/zolModHeader.hpp"

#include <string.h>

#include "zolUtility.hpp"

namespace zolModHeader {
namespace {
unsigned int bigEndian16(const unsigned char* at) { return (static_cast<unsigned int>(at[0]) << 8) | at[1]; }

// getDigit answers -1 for "not a digit", which reads as 255 where char is unsigned;
// anything above 9 is no digit.
unsigned int digitOf(char c) { return static_cast<unsigned char>(zolUtility::getDigit(c)); }

bool isLetter(char c, char letter) { return zolUtility::getUpAlpha(c) == letter; }
} // namespace

unsigned int tracksOfSignature(const char* signature) {
    if (isLetter(signature[0], 'M') && isLetter(signature[2], 'K')) return 4;
    if (!isLetter(signature[1], 'C') && !isLetter(signature[2], 'C')) return 0;
    const unsigned int first = digitOf(signature[0]);
    const unsigned int second = digitOf(signature[1]);
    const unsigned int tens = first <= 9 ? first : 0;
    return second <= 9 ? tens * 10 + second : tens;
}

namespace {
// Signatures of other trackers that wrote ProTracker's layout on more than four tracks:
// Startrekker (FLT8, EXO8), Oktalyzer's converters (OKTA, OCTA), Octalyser on the Atari (CD61,
// CD81). Startrekker's 4-track FLT4 and EXO4 stay refused: openmpt123 plays them a little
// apart from ProTracker, and they are no multi-track format.
struct TrackerSignature {
    char tag[5];
    unsigned int tracks;
    bool paired;
};
constexpr TrackerSignature trackerSignatures[] = {
    {"FLT8", 8, true},  {"EXO8", 8, true},  {"OKTA", 8, false},
    {"OCTA", 8, false}, {"CD61", 6, false}, {"CD81", 8, false},
};

const TrackerSignature* trackerSignature(const unsigned char* image) {
    for (const TrackerSignature& s : trackerSignatures)
        if (memcmp(image + signatureOffset, s.tag, 4) == 0) return &s;
    return nullptr;
}
} // namespace

unsigned int tracks(const unsigned char* image) {
    if (const TrackerSignature* s = trackerSignature(image)) return s->tracks;
    return tracksOfSignature(reinterpret_cast<const char*>(image + signatureOffset));
}

bool pairedPatterns(const unsigned char* image) {
    const TrackerSignature* s = trackerSignature(image);
    return s && s->paired;
}

unsigned int songLength(const unsigned char* image) { return image[songLengthOffset]; }

unsigned int usableSongLength(const unsigned char* image) {
    const unsigned int length = songLength(image);
    return length > orderTableEntries ? orderTableEntries : length;
}

unsigned int restartPosition(const unsigned char* image) { return image[restartPositionOffset]; }

unsigned int order(const unsigned char* image, unsigned int index) { return image[orderTableOffset + index]; }

unsigned int patternOfOrder(const unsigned char* image, unsigned int index, bool paired) {
    // A paired table names the first 4-track half, always an even one.
    return paired ? order(image, index) / 2 : order(image, index);
}

size_t cellOffset(bool paired, unsigned int trackCount, unsigned int pattern, unsigned int row, unsigned int track) {
    const size_t start = headerBytes + static_cast<size_t>(pattern) * trackCount * patternBytesPerTrack;
    if (!paired) return start + (static_cast<size_t>(row) * trackCount + track) * 4;
    const unsigned int half = track / 4;
    return start + half * 4 * patternBytesPerTrack + (static_cast<size_t>(row) * 4 + track % 4) * 4;
}

unsigned int patterns(const unsigned char* image) {
    unsigned int highest = 0;
    const unsigned int length = usableSongLength(image);
    const bool paired = pairedPatterns(image);
    for (unsigned int i = 0; i < length; ++i) {
        const unsigned int pattern = patternOfOrder(image, i, paired);
        if (pattern > highest) highest = pattern;
    }
    return highest + 1;
}

Sample sample(const unsigned char* image, unsigned int k) {
    const unsigned char* record = image + sampleRecordsOffset + k * sampleRecordBytes;
    Sample s;
    s.lengthWords = bigEndian16(record + 22);
    s.finetune = record[24];
    s.volume = record[25];
    s.loopStartWords = bigEndian16(record + 26);
    s.loopLengthWords = bigEndian16(record + 28);
    return s;
}

size_t sampleBase(const unsigned char* image, unsigned int trackCount) {
    return headerBytes + static_cast<size_t>(patterns(image)) * trackCount * patternBytesPerTrack;
}

size_t extent(const unsigned char* image) {
    size_t bytes = sampleBase(image, tracks(image));
    for (unsigned int k = 0; k < sampleRecords; ++k) bytes += 2 * static_cast<size_t>(sample(image, k).lengthWords);
    return bytes;
}

} // namespace zolModHeader

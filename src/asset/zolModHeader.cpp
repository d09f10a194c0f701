#include "asset/zolModHeader.hpp"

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

unsigned int tracks(const unsigned char* image) {
    return tracksOfSignature(reinterpret_cast<const char*>(image + signatureOffset));
}

unsigned int songLength(const unsigned char* image) { return image[songLengthOffset]; }

unsigned int usableSongLength(const unsigned char* image) {
    const unsigned int length = songLength(image);
    return length > orderTableEntries ? orderTableEntries : length;
}

unsigned int restartPosition(const unsigned char* image) { return image[restartPositionOffset]; }

unsigned int order(const unsigned char* image, unsigned int index) { return image[orderTableOffset + index]; }

unsigned int patterns(const unsigned char* image) {
    unsigned int highest = 0;
    const unsigned int length = usableSongLength(image);
    for (unsigned int i = 0; i < length; ++i) {
        const unsigned int pattern = order(image, i);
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

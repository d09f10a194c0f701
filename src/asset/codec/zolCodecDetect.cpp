#include <string.h>

#include "asset/codec/zolCodec.hpp"
#include "asset/codec/zolImageReader.hpp"

namespace {

const size_t oggPageHeaderBytes = 27;
const size_t id3HeaderBytes = 10;

bool startsWith(const unsigned char* bytes, size_t size, const char* magic, size_t offset = 0) {
    const size_t length = strlen(magic);
    return size >= offset + length && memcmp(bytes + offset, magic, length) == 0;
}

bool isWave(const unsigned char* image, size_t size) {
    return startsWith(image, size, "RIFF") || startsWith(image, size, "RIFX") || startsWith(image, size, "RF64") ||
           startsWith(image, size, "BW64") || startsWith(image, size, "fmt ", 12);
}

// The codec of the first packet of the first Ogg page.
zolCodec oggCodec(const unsigned char* image, size_t size) {
    if (size < oggPageHeaderBytes) return zolCodec::otherOgg;
    const size_t packet = oggPageHeaderBytes + image[26];
    if (startsWith(image, size, "\x01vorbis", packet)) return zolCodec::vorbis;
    if (startsWith(image, size, "OpusHead", packet)) return zolCodec::opus;
    return zolCodec::otherOgg;
}

// The byte after an ID3v2 tag at the start (its size is syncsafe; a footer adds 10 bytes),
// wherever it lies; 0 for a header that gives no size.
uint64_t id3TagEnd(const unsigned char* image, size_t size) {
    if (size < id3HeaderBytes) return 0;
    const unsigned char* s = image + 6;
    if ((s[0] | s[1] | s[2] | s[3]) & 0x80) return 0;
    const uint64_t body = (uint64_t(s[0]) << 21) | (uint64_t(s[1]) << 14) | (uint64_t(s[2]) << 7) | s[3];
    const uint64_t footer = (image[5] & 0x10) ? 10 : 0;
    return id3HeaderBytes + body + footer;
}

// The same within the image: its size when the tag runs to or past its end.
size_t afterId3(const unsigned char* image, size_t size) {
    const uint64_t end = id3TagEnd(image, size);
    return end != 0 && end < size ? static_cast<size_t>(end) : size;
}

// The length in bytes of the MPEG audio frame whose header is at p, or 0 when it is not one.
size_t mpegFrameBytes(const unsigned char* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
    const unsigned version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const unsigned layer = (p[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const unsigned bitrateIndex = p[2] >> 4;
    const unsigned rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static const unsigned short kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const unsigned rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const unsigned rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const unsigned layerRow = 3 - layer; // 0: I, 1: II, 2: III
    const unsigned long bitrate = 1000ul * kbps[mpeg1 ? 0 : 1][layerRow][bitrateIndex];
    const unsigned padding = (p[2] >> 1) & 1;
    if (layerRow == 0) return (12 * bitrate / rate + padding) * 4;
    const unsigned long perFrame = layerRow == 2 && !mpeg1 ? 72 : 144;
    return perFrame * bitrate / rate + padding;
}

bool isMpegAudio(const unsigned char* image, size_t size, size_t start) {
    if (size < start + 4) return false;
    const size_t first = mpegFrameBytes(image + start);
    if (first == 0) return false;
    const size_t next = start + first;
    if (next == size) return true;
    return size >= next + 4 && mpegFrameBytes(image + next) != 0;
}

} // namespace

zolCodec zolDetectCodec(const unsigned char* image, size_t size) {
    if (isWave(image, size)) return zolCodec::none;
    if (startsWith(image, size, "OggS")) return oggCodec(image, size);
    if (startsWith(image, size, "fLaC")) return zolCodec::flac;
    if (startsWith(image, size, "ID3")) {
        const size_t start = afterId3(image, size);
        if (startsWith(image, size, "fLaC", start)) return zolCodec::flac;
        // A tag says the rest is tagged audio: the decoder judges the frames.
        return zolCodec::mp3;
    }
    return isMpegAudio(image, size, 0) ? zolCodec::mp3 : zolCodec::none;
}

zolCodec zolDetectCodec(zolImageReader source) {
    unsigned char head[zolDetectionBytes];
    const size_t got = source.read(head, sizeof head);
    // A tag longer than the head (cover art) hides what follows it: look there.
    const uint64_t tagEnd = startsWith(head, got, "ID3") ? id3TagEnd(head, got) : 0;
    if (tagEnd >= got) {
        unsigned char marker[4];
        if (source.seek(static_cast<int64_t>(tagEnd), SEEK_SET) && source.read(marker, sizeof marker) == sizeof marker &&
            memcmp(marker, "fLaC", sizeof marker) == 0)
            return zolCodec::flac;
    }
    return zolDetectCodec(head, got);
}

bool zolMayBeCompressed(const unsigned char* head, size_t size) {
    if (isWave(head, size)) return false;
    return startsWith(head, size, "OggS") || startsWith(head, size, "fLaC") || startsWith(head, size, "ID3") ||
           (size >= 4 && mpegFrameBytes(head) != 0);
}

const char* zolCodecName(zolCodec codec) {
    switch (codec) {
    case zolCodec::vorbis: return "Ogg Vorbis";
    case zolCodec::opus: return "Ogg Opus";
    case zolCodec::flac: return "FLAC";
    case zolCodec::mp3: return "MP3";
    case zolCodec::otherOgg: return "Ogg";
    case zolCodec::none: break;
    }
    return nullptr;
}

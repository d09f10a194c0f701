#include "asset/zolWaveChunks.hpp"

#include <string.h>

#include "zolConstants.h"

namespace {

const uint64_t fmtChunkOffset = 12;
const uint64_t fmtBodyOffset = 20;
const size_t chunkHeaderBytes = 8;
// The fmt body as stored, up to the end of the seven coefficient pairs.
const size_t fmtBodyBytes = 50;
// wFormatTag up to wBitsPerSample: all that PCM data needs.
const size_t pcmFieldBytes = 16;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void decodeFormat(const unsigned char* body, struct_WaveHeader* format) {
    format->wFormatTag = le16(body + 0);
    format->nChannels = le16(body + 2);
    format->nSamplesPerSec = le32(body + 4);
    format->nAvgBytesPerSec = le32(body + 8);
    format->nBlockAlign = le16(body + 12);
    format->wBitsPerSample = le16(body + 14);
    format->cbSize = le16(body + 16);
    format->wSamplesPerBlock = le16(body + 18);
    format->wNumCoef = le16(body + 20);
    for (int pair = 0; pair < 7; ++pair) {
        format->aCoef[pair][0] = static_cast<int16_t>(le16(body + 22 + pair * 4));
        format->aCoef[pair][1] = static_cast<int16_t>(le16(body + 24 + pair * 4));
    }
}

bool readChunkHeader(zolWaveSource& source, uint64_t offset, unsigned char* header) {
    return source.read(offset, header, chunkHeaderBytes) == chunkHeaderBytes;
}

// Chunk ids are four printable ASCII characters; a pad byte is not one.
bool looksLikeChunkId(const unsigned char* id) {
    for (int i = 0; i < 4; ++i) {
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    }
    return true;
}

int walkToDataChunk(zolWaveSource& source, uint64_t offset, bool afterOddBody, zolWaveLayout* layout) {
    for (;;) {
        unsigned char header[chunkHeaderBytes];
        if (!readChunkHeader(source, offset, header)) return ZOL_ERROR_MALFORMED;
        // RIFF writers pad an odd body with one byte, yet files without the pad must keep
        // loading: the header one byte on is taken only when none lies directly after the body.
        unsigned char padded[chunkHeaderBytes];
        if (afterOddBody && !looksLikeChunkId(header) && readChunkHeader(source, offset + 1, padded) &&
            looksLikeChunkId(padded)) {
            memcpy(header, padded, chunkHeaderBytes);
            ++offset;
        }
        const uint32_t size = le32(header + 4);
        const uint64_t body = offset + chunkHeaderBytes;
        if (memcmp(header, "data", 4) == 0) {
            // The header was read, so the body starts inside the image or at its end.
            if (size > source.length() - body) return ZOL_ERROR_MALFORMED;
            layout->dataOffset = body;
            layout->dataSize = size;
            return ZOL_OK;
        }
        offset = body + size;
        afterOddBody = (size & 1) != 0;
    }
}

} // namespace

int zolReadWaveLayout(zolWaveSource& source, zolMissingFields missing, zolWaveLayout* layout) {
    unsigned char fmtHeader[chunkHeaderBytes];
    if (!readChunkHeader(source, fmtChunkOffset, fmtHeader) || memcmp(fmtHeader, "fmt ", 4) != 0) {
        return ZOL_ERROR_MALFORMED;
    }
    const uint32_t fmtSize = le32(fmtHeader + 4);

    // The fields sit at fixed offsets whatever the fmt size says; a short fmt chunk
    // lends them from the bytes that follow it.
    unsigned char body[fmtBodyBytes] = {};
    const size_t present = source.read(fmtBodyOffset, body, fmtBodyBytes);
    if (missing == zolMissingFields::malformed && present < pcmFieldBytes) return ZOL_ERROR_MALFORMED;
    decodeFormat(body, &layout->format);

    const unsigned int bits = layout->format.wBitsPerSample;
    const unsigned int channels = layout->format.nChannels;
    if ((bits != 4 && bits != 8 && bits != 16) || (channels != 1 && channels != 2)) {
        return ZOL_ERROR_UNSUPPORTED;
    }
    if (missing == zolMissingFields::malformed && bits == 4 && present < fmtBodyBytes) {
        return ZOL_ERROR_MALFORMED;
    }
    return walkToDataChunk(source, fmtBodyOffset + fmtSize, (fmtSize & 1) != 0, layout);
}

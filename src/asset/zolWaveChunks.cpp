#include "asset/zolWaveChunks.hpp"

#include <string.h>

#include "zolConstants.h"

namespace {

const uint64_t firstChunkOffset = 12;
const size_t chunkHeaderBytes = 8;
// The fmt body as stored, up to the end of the seven MS-ADPCM coefficient pairs (which also
// covers the WAVE_FORMAT_EXTENSIBLE fields).
const size_t fmtBodyBytes = 50;
// wFormatTag up to wBitsPerSample: all that PCM data needs.
const size_t pcmFieldBytes = 16;
// Up to wSamplesPerBlock: what IMA ADPCM needs.
const size_t imaFieldBytes = 20;
// A size field that a writer which could not seek back left as it was.
const uint32_t unknownSize = 0xFFFFFFFFu;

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

// -300, with what is wrong for the host to show.
int malformed(zolWaveLayout* layout, const char* why) {
    layout->refusal = why;
    return ZOL_ERROR_MALFORMED;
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

// The fmt fields that the encoding needs beyond wBitsPerSample.
size_t fieldBytesOf(zolWaveEncoding encoding) {
    if (encoding == zolWaveEncoding::msAdpcm) return fmtBodyBytes;
    if (encoding == zolWaveEncoding::imaAdpcm) return imaFieldBytes;
    return pcmFieldBytes;
}

// The fields sit at fixed offsets from the fmt body whatever the fmt size says; a short fmt
// chunk lends them from the bytes that follow it.
int readFormat(zolWaveSource& source, uint64_t bodyOffset, zolMissingFields missing, zolWaveLayout* layout) {
    layout->fmtOffset = bodyOffset;
    unsigned char body[fmtBodyBytes] = {};
    const size_t present = source.read(bodyOffset, body, fmtBodyBytes);
    const bool strict = missing == zolMissingFields::malformed;
    if (strict && present < pcmFieldBytes) return malformed(layout, "fmt chunk cut short");
    decodeFormat(body, &layout->format);
    const struct_WaveHeader& format = layout->format;
    if (strict && format.wFormatTag == zolTagExtensible && present < zolExtensibleFormatBytes) {
        return malformed(layout, "extensible fmt chunk cut short");
    }
    layout->effectiveTag = zolEffectiveFormatTag(format, body);
    layout->encoding = zolEncodingOf(layout->effectiveTag, format);
    if (layout->encoding == zolWaveEncoding::unsupported) {
        layout->refusal = "sample encoding not supported";
        return ZOL_ERROR_UNSUPPORTED;
    }
    layout->refusal = zolChannelRefusal(format.nChannels);
    if (layout->refusal) return ZOL_ERROR_UNSUPPORTED;
    if (strict && present < fieldBytesOf(layout->encoding)) return malformed(layout, "fmt chunk too short for its encoding");
    return ZOL_OK;
}

// A sampler chunk: 36 bytes of fields, the loop count at 28, then 24-byte loop records of
// which the first forward one (type 0) counts; its end is the last frame played.
void readSamplerLoop(zolWaveSource& source, uint64_t body, uint32_t size, zolWaveLayout* layout) {
    const uint32_t fieldBytes = 36;
    const uint32_t loopBytes = 24;
    unsigned char fields[fieldBytes];
    if (size < fieldBytes || source.read(body, fields, fieldBytes) != fieldBytes) return;
    const uint32_t declared = le32(fields + 28);
    const uint32_t fit = (size - fieldBytes) / loopBytes;
    const uint32_t loops = declared < fit ? declared : fit;
    for (uint32_t i = 0; i < loops; ++i) {
        unsigned char loop[loopBytes];
        if (source.read(body + fieldBytes + uint64_t(i) * loopBytes, loop, loopBytes) != loopBytes) return;
        if (le32(loop + 4) != 0) continue; // alternating, backward or the sampler's own
        layout->hasLoop = true;
        layout->loopStart = le32(loop + 8);
        layout->loopEnd = uint64_t(le32(loop + 12)) + 1;
        return;
    }
}

// Takes the data chunk whose body starts at body; the header was read, so the body starts
// inside the image or at its end.
int takeDataChunk(const zolWaveSource& source, uint64_t body, uint32_t size, zolWaveLayout* layout) {
    const uint64_t available = source.length() - body;
    layout->dataOffset = body;
    // A streamed writer leaves the size unknown or 0: the samples run to the end.
    layout->dataRunsToEnd = size == unknownSize || (size == 0 && available > 0);
    if (layout->dataRunsToEnd) {
        layout->dataSize = available < unknownSize ? static_cast<uint32_t>(available) : unknownSize;
        return ZOL_OK;
    }
    if (size > available) return malformed(layout, "data chunk cut short"); // a cut-off file is a damaged asset
    layout->dataSize = size;
    return ZOL_OK;
}

} // namespace

int zolReadWaveLayout(zolWaveSource& source, zolMissingFields missing, zolWaveLayout* layout) {
    *layout = zolWaveLayout();
    unsigned char form[4];
    if (source.read(0, form, sizeof form) == sizeof form) {
        // Forms this loader cannot read; the first twelve bytes are otherwise not examined.
        if (memcmp(form, "RF64", 4) == 0 || memcmp(form, "BW64", 4) == 0) layout->refusal = "RF64 (64-bit sizes)";
        if (memcmp(form, "RIFX", 4) == 0) layout->refusal = "RIFX (big-endian)";
        if (layout->refusal) return ZOL_ERROR_UNSUPPORTED;
    }
    uint64_t offset = firstChunkOffset;
    bool afterOddBody = false;
    bool dataFound = false;
    for (;;) {
        unsigned char header[chunkHeaderBytes];
        // Chunks after the data are extras: where they end, the image is still whole.
        if (!readChunkHeader(source, offset, header)) {
            if (dataFound) return ZOL_OK;
            return malformed(layout, layout->fmtOffset == 0 ? "no fmt chunk" : "no data chunk");
        }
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
        if (memcmp(header, "smpl", 4) == 0 && !layout->hasLoop) {
            readSamplerLoop(source, body, size, layout);
            if (dataFound) return ZOL_OK;
        } else if (dataFound) {
            // Only a sampler chunk is looked for after the data.
        } else if (memcmp(header, "fmt ", 4) == 0 && layout->fmtOffset == 0) {
            const int result = readFormat(source, body, missing, layout);
            if (result != ZOL_OK) return result;
        } else if (memcmp(header, "data", 4) == 0) {
            if (layout->fmtOffset == 0) return malformed(layout, "data chunk before the fmt chunk");
            const int result = takeDataChunk(source, body, size, layout);
            if (result != ZOL_OK || layout->hasLoop || layout->dataRunsToEnd) return result;
            dataFound = true;
        }
        offset = body + size;
        afterOddBody = (size & 1) != 0;
    }
}

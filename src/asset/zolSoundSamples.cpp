#include <stdlib.h>

#include "asset/zolWaveChunks.hpp"
#include "asset/zolWaveDecoders.hpp"
#include "zolConstants.h"
#include "zolSound.hpp"

void zolSound::noteFileFacts(const zolWaveLayout& layout) {
    refusalText = layout.refusal;
    if (layout.fmtOffset == 0) return; // no fmt chunk was read
    const zolWaveEncoding encoding = layout.encoding;
    fileFormat = layout.format;
    fileEncodingTag = layout.effectiveTag;
    fileDataOffset = layout.dataOffset;
    fileDataSize = layout.dataSize;
    const bool blockCoded = encoding == zolWaveEncoding::msAdpcm || encoding == zolWaveEncoding::imaAdpcm;
    fileFramesPerBlock = blockCoded ? layout.format.wSamplesPerBlock : 1;
    fileCoefficientPairs = encoding == zolWaveEncoding::msAdpcm ? layout.format.wNumCoef : 0;
}

int zolSound::takeSamples(zolWaveLayout& layout, unsigned char* body, bool owned) {
    struct_WaveHeader* const format = &layout.format;
    const unsigned int size = layout.dataSize;
    baseRate = format->nSamplesPerSec;
    const zolWaveEncoding encoding = layout.encoding;
    if (encoding == zolWaveEncoding::pcm8 || encoding == zolWaveEncoding::pcm16) {
        sampleData = body;
        ownsData = owned;
        is8Bit = encoding == zolWaveEncoding::pcm8;
        frameCount = is8Bit ? size : size / 2;
    } else if (encoding == zolWaveEncoding::msAdpcm) {
        unsigned char* decoded = body;
        unsigned int decodedBytes = size;
        const bool accepted = init_MSADPCM(format) == 0 && decode_MSADPCM(&decoded, &decodedBytes, owned) == 0;
        if (!accepted) {
            // A failed decode frees nothing, so the owned source is still ours to free.
            if (owned) free(body);
            refusalText = "block layout or coefficients that cannot be decoded";
            return ZOL_ERROR_UNSUPPORTED;
        }
        sampleData = decoded;
        ownsData = true;
        is8Bit = false;
        frameCount = decodedBytes / 2;
    } else {
        zolDecodedSamples decoded;
        const int result = encoding == zolWaveEncoding::imaAdpcm
                               ? zolDecodeImaAdpcm(*format, body, size, &decoded)
                               : zolDecodeSampleWise(encoding, format->nChannels, body, size, &decoded);
        if (owned) free(body);
        if (result == ZOL_ERROR_UNSUPPORTED) refusalText = "block layout that cannot be decoded";
        if (result != ZOL_OK) return result;
        sampleData = decoded.data;
        ownsData = true;
        is8Bit = false;
        frameCount = decoded.bytes / 2;
    }
    isStereo = format->nChannels == 2;
    if (isStereo) frameCount /= 2;
    playFrequency = baseRate;
    playSpeed = 128;
    // Points outside the data are ignored: the whole sound loops.
    if (layout.hasLoop && layout.loopEnd <= frameCount) loopRegion(layout.loopStart, static_cast<unsigned int>(layout.loopEnd));
    return ZOL_OK;
}

#include "asset/zolWaveEncoding.hpp"

#include <string.h>

namespace {

// Sub-format GUIDs derived from a format tag: the tag, then these 14 bytes.
const unsigned char tagGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
const size_t subFormatOffset = 24;

} // namespace

uint16_t zolEffectiveFormatTag(const struct_WaveHeader& format, const unsigned char* body) {
    if (format.wFormatTag != zolTagExtensible) return format.wFormatTag;
    const unsigned char* guid = body + subFormatOffset;
    if (memcmp(guid + 2, tagGuidTail, sizeof tagGuidTail) != 0) return 0;
    const uint16_t tag = static_cast<uint16_t>(guid[0] | (guid[1] << 8));
    // Only integer and float samples come wrapped this way in practice.
    return tag == zolTagPcm || tag == zolTagFloat ? tag : 0;
}

zolWaveEncoding zolEncodingOf(uint16_t tag, const struct_WaveHeader& format) {
    const unsigned int bits = format.wBitsPerSample;
    switch (tag) {
    case zolTagPcm:
        if (bits == 8) return zolWaveEncoding::pcm8;
        if (bits == 16) return zolWaveEncoding::pcm16;
        if (bits == 24) return zolWaveEncoding::pcm24;
        if (bits == 32) return zolWaveEncoding::pcm32;
        break;
    case zolTagFloat:
        if (bits == 32) return zolWaveEncoding::float32;
        if (bits == 64) return zolWaveEncoding::float64;
        break;
    case zolTagMsAdpcm:
        if (bits == 4) return zolWaveEncoding::msAdpcm;
        break;
    case zolTagImaAdpcm:
        if (bits == 4) return zolWaveEncoding::imaAdpcm;
        break;
    case zolTagALaw:
        if (bits == 8) return zolWaveEncoding::aLaw;
        break;
    case zolTagMuLaw:
        if (bits == 8) return zolWaveEncoding::muLaw;
        break;
    default: break;
    }
    return zolWaveEncoding::unsupported;
}

const char* zolChannelRefusal(unsigned int channels) {
    if (channels == 0) return "no channels";
    if (channels > 2) return "more than two channels (no downmix)";
    return nullptr;
}

const char* zolFormatTagName(uint16_t tag) {
    switch (tag) {
    case zolTagPcm: return "PCM";
    case zolTagMsAdpcm: return "MS-ADPCM";
    case zolTagFloat: return "IEEE float";
    case zolTagALaw: return "A-law";
    case zolTagMuLaw: return "mu-law";
    case zolTagImaAdpcm: return "IMA ADPCM";
    case 0x0055: return "MPEG Layer 3";
    case 0x0050: return "MPEG";
    case 0x0031: return "GSM 6.10";
    case zolTagExtensible: return "extensible";
    default: return "unknown";
    }
}

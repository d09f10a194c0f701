// What the fmt chunk's format tag and sample width say the data chunk holds, and whether
// the loaders can play it: the tag decides, never the bit count alone.
#ifndef ZOL_ASSET_WAVE_ENCODING_HPP
#define ZOL_ASSET_WAVE_ENCODING_HPP

#include <stddef.h>
#include <stdint.h>

#include "zolWaveFormat.hpp"

enum class zolWaveEncoding {
    pcm8,     // unsigned 8-bit, played as it is
    pcm16,    // signed 16-bit, played as it is
    msAdpcm,  // decoded at load time to 16-bit, like every encoding below
    imaAdpcm,
    muLaw,
    aLaw,
    pcm24,
    pcm32,
    float32,
    float64,
    unsupported,
};

// Format tags of the WAVE format that the loaders name.
enum : uint16_t {
    zolTagPcm = 0x0001,
    zolTagMsAdpcm = 0x0002,
    zolTagFloat = 0x0003,
    zolTagALaw = 0x0006,
    zolTagMuLaw = 0x0007,
    zolTagImaAdpcm = 0x0011,
    zolTagExtensible = 0xFFFE,
};

// The fmt body bytes that a WAVE_FORMAT_EXTENSIBLE header needs up to its sub-format GUID.
const size_t zolExtensibleFormatBytes = 40;

// The tag a format is encoded with: for WAVE_FORMAT_EXTENSIBLE the one its sub-format GUID
// names (0 when the GUID is not one of the tag-derived ones). body holds at least
// zolExtensibleFormatBytes bytes of the fmt body (zero where the image ends).
uint16_t zolEffectiveFormatTag(const struct_WaveHeader& format, const unsigned char* body);

// The encoding of data with the given effective tag and format; unsupported when no loader
// plays it. The channel count is judged apart (zolChannelRefusal).
zolWaveEncoding zolEncodingOf(uint16_t effectiveTag, const struct_WaveHeader& format);

// Why a channel count is refused, or null for 1 and 2.
const char* zolChannelRefusal(unsigned int channels);

// The name of a format tag ("PCM", "mu-law", ...), or "unknown".
const char* zolFormatTagName(uint16_t tag);

#endif

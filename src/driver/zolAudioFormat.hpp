// The format rules every driver applies to an AudioSpec.
#ifndef ZOL_AUDIO_FORMAT_HPP
#define ZOL_AUDIO_FORMAT_HPP

#include "zolDriver.hpp"

// 0, or -1 for a null spec or an invalid format, channel count or rate.
int zolValidateSpec(const AudioSpec* spec);
// Why zolValidateSpec refuses the format, as a short English text; null when it does not.
const char* zolSpecRefusal(const AudioSpec* spec);

inline bool zolIs16Bit(const AudioSpec& spec) { return (spec.format & ZOL_FORMAT_16BIT) != 0; }

inline unsigned int zolFrameBytes(const AudioSpec& spec) {
    return spec.channels * (zolIs16Bit(spec) ? 2u : 1u);
}

// Every byte of the format's silence.
inline unsigned char zolSilenceByte(const AudioSpec& spec) { return zolIs16Bit(spec) ? 0 : 128; }

#endif

// The compressed formats a sound is recognised as by its content, not its name.
#ifndef ZOL_ASSET_CODEC_HPP
#define ZOL_ASSET_CODEC_HPP

#include <stddef.h>

class zolImageReader;

enum class zolCodec {
    none,     // not a compressed file: the WAVE loader reads it as it always has
    vorbis,   // Ogg Vorbis
    opus,     // Ogg Opus
    flac,     // native FLAC, also behind an ID3v2 tag
    mp3,      // MPEG audio layer I, II or III, raw or behind an ID3v2 tag
    otherOgg, // an Ogg stream of a codec that is not decoded here
};

// What the image holds. A RIFF form or a fmt chunk at byte 12 is always WAVE; raw MPEG audio
// counts only when a second valid frame header follows the first (or the image ends there).
zolCodec zolDetectCodec(const unsigned char* image, size_t size);

// Enough of a file's start to tell its codec: an Ogg page header with its first packet's
// start, FLAC's marker, or two MPEG audio frame headers.
const size_t zolDetectionBytes = 16384;

// The same for a file read through source (a copy: the caller's cursor stays), from its first
// zolDetectionBytes and, behind an ID3v2 tag longer than those, the bytes after the tag.
zolCodec zolDetectCodec(zolImageReader source);

// Whether the first bytes (up to 16 of them) may start a compressed file, for a loader that
// reads the whole file only then; zolDetectCodec on the whole image decides.
bool zolMayBeCompressed(const unsigned char* head, size_t size);

// "Ogg Vorbis", "Ogg Opus", "FLAC", "MP3", "Ogg"; null for none.
const char* zolCodecName(zolCodec codec);

#endif

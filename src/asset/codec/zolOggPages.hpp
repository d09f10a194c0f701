// The page structure of an Ogg image, which the Vorbis and Opus decoders check before they
// decode: vorbisfile and opusfile play a file cut at a page boundary as a shorter whole one,
// and vorbisfile leaks memory on some damaged chained files (xiph/vorbis issue 125).
#ifndef ZOL_ASSET_OGG_PAGES_HPP
#define ZOL_ASSET_OGG_PAGES_HPP

#include <stddef.h>

#include "asset/codec/zolImageReader.hpp"

enum class zolOggShape {
    whole,   // whole pages from the first byte to the last, one logical stream, ended
    cut,     // cut anywhere, bytes between or after pages, or no end-of-stream page
    chained, // pages of more than one logical stream (chained or multiplexed)
};

// Over any reader, from its first byte (the copy's cursor moves, not the caller's).
zolOggShape zolOggShapeOf(zolImageReader pages);

#endif

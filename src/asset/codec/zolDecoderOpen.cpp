#include "asset/codec/zolDecoder.hpp"
#include "asset/codec/zolOggPages.hpp"
#include "zolConstants.h"

namespace {

// The Ogg files the Vorbis and Opus decoders are given: whole, and of one logical stream.
int checkOggShape(zolImageReader pages, const char** refusal) {
    switch (zolOggShapeOf(pages)) {
    case zolOggShape::whole: return ZOL_OK;
    case zolOggShape::chained:
        *refusal = "chained or multiplexed Ogg streams";
        return ZOL_ERROR_UNSUPPORTED;
    case zolOggShape::cut: break;
    }
    return ZOL_ERROR_MALFORMED;
}

} // namespace

int zolOpenDecoder(zolCodec codec, const unsigned char* image, size_t size, std::unique_ptr<zolDecoder>* decoder,
                   const char** refusal) {
    return zolOpenDecoder(codec, zolImageReader(image, size), decoder, refusal);
}

int zolOpenDecoder(zolCodec codec, const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder,
                   const char** refusal) {
    *refusal = nullptr;
    switch (codec) {
    case zolCodec::vorbis:
#ifdef ZOL_HAVE_VORBIS
        if (const int refused = checkOggShape(source, refusal)) return refused;
        return zolOpenVorbis(source, decoder);
#else
        *refusal = "built without Vorbis";
        return ZOL_ERROR_UNSUPPORTED;
#endif
    case zolCodec::opus:
#ifdef ZOL_HAVE_OPUS
        if (const int refused = checkOggShape(source, refusal)) return refused;
        return zolOpenOpus(source, decoder);
#else
        *refusal = "built without Opus";
        return ZOL_ERROR_UNSUPPORTED;
#endif
    case zolCodec::flac:
#ifdef ZOL_HAVE_FLAC
        return zolOpenFlac(source, decoder);
#else
        *refusal = "built without FLAC";
        return ZOL_ERROR_UNSUPPORTED;
#endif
    case zolCodec::mp3:
#ifdef ZOL_HAVE_MP3
        return zolOpenMp3(source, decoder);
#else
        *refusal = "built without MP3";
        return ZOL_ERROR_UNSUPPORTED;
#endif
    case zolCodec::otherOgg:
        *refusal = "an Ogg stream of neither Vorbis nor Opus";
        return ZOL_ERROR_UNSUPPORTED;
    case zolCodec::none: break;
    }
    *refusal = "not a compressed file";
    return ZOL_ERROR_UNSUPPORTED;
}

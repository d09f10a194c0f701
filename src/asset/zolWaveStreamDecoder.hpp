// A WAVE file's data decoded a piece at a time for a stream, in every encoding a sound loads,
// frame for frame as the sound loaders decode it.
#ifndef ZOL_ASSET_WAVE_STREAM_DECODER_HPP
#define ZOL_ASSET_WAVE_STREAM_DECODER_HPP

#include <memory>

#include "asset/codec/zolDecoder.hpp"
#include "asset/zolWaveChunks.hpp"

// Opens the WAVE file source reads, taking missing fmt fields as the sound loader of the same
// kind does (memory: malformed; file: zero). The results of zolOpenDecoder; *refusal says why
// for -100 and -300.
int zolOpenWaveDecoder(const zolImageReader& source, zolMissingFields missing, std::unique_ptr<zolDecoder>* decoder,
                       const char** refusal);

#endif

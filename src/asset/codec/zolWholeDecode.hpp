// A compressed file decoded whole, for a sound: 16-bit, mono or stereo (more channels are
// mixed down), no longer than a limit, so that a small hostile file cannot ask for gigabytes.
#ifndef ZOL_ASSET_WHOLE_DECODE_HPP
#define ZOL_ASSET_WHOLE_DECODE_HPP

#include <stddef.h>
#include <stdint.h>

#include "asset/codec/zolDecoder.hpp"
#include "asset/zolWaveDecoders.hpp"

struct zolWholeDecode {
    zolDecodedSamples samples;    // interleaved, channels a frame
    unsigned int frames = 0;
    unsigned int rate = 0;         // known, as fileChannels, once the file opened
    unsigned int channels = 0;     // 1 or 2
    unsigned int fileChannels = 0; // as the file gives them
    zolLoopPoints loop;
    const char* refusal = nullptr; // why the result is -100
};

// Decodes the image, at most maxSeconds at its own rate. 0; -100 for a codec not built in, a
// channel layout with no downmix, or a file longer than the limit (refusal says which); -300
// for a damaged, cut-off or lying file; -10 when memory runs out. Nothing is kept on failure.
int zolDecodeWhole(zolCodec codec, const unsigned char* image, size_t size, unsigned int maxSeconds,
                   zolWholeDecode* out);

#endif

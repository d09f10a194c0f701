// One compressed stream being decoded, whatever its codec: what whole-file loading uses, and
// what a streamed playback reads block by block. Every decoder reads its file only through a
// zolImageReader, over a memory image or an open file, which must outlive it.
#ifndef ZOL_ASSET_DECODER_HPP
#define ZOL_ASSET_DECODER_HPP

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <new>

#include "asset/codec/zolCodec.hpp"
#include "asset/codec/zolImageReader.hpp"
#include "zolConstants.h"

const uint64_t zolUnknownLength = UINT64_MAX;

// Where the channels of a file with more than two lie.
enum class zolChannelOrder {
    vorbis,  // Vorbis I order, which Opus mapping family 1 shares: FL, FC, FR, ...
    wave,    // WAVE order, as FLAC stores them: FL, FR, FC, LFE, ...
    unknown, // no layout is defined (Opus mapping families other than 0 and 1)
};

// The frames [start, end) a file's LOOPSTART with LOOPLENGTH or LOOPEND tags name.
struct zolLoopPoints {
    bool present = false;
    uint64_t start = 0;
    uint64_t end = 0;
};

class zolDecoder {
public:
    virtual ~zolDecoder() = default;

    unsigned int rate() const { return streamRate; }
    unsigned int channels() const { return streamChannels; }
    zolChannelOrder order() const { return channelOrder; }
    // Frames in the stream after encoder delay and padding, or zolUnknownLength.
    uint64_t length() const { return streamLength; }
    // The length the file declares and that the decoded data must match (FLAC's stream info),
    // or zolUnknownLength where the codec declares none apart from what it decodes.
    uint64_t declaredLength() const { return promisedLength; }
    const zolLoopPoints& loop() const { return loopPoints; }

    // Decodes up to frames frames of signed 16-bit interleaved samples, channels() a frame, into
    // out; *got says how many (fewer only at the end, 0 after it). 0; -300 for damaged data or a
    // stream that changes its rate or channel count midway; -10 when memory runs out.
    virtual int read(int16_t* out, unsigned int frames, unsigned int* got) = 0;
    // The next read starts at frame (sample-accurate). 0; -300 when the codec cannot get there.
    virtual int seek(uint64_t frame) = 0;

protected:
    unsigned int streamRate = 0;
    unsigned int streamChannels = 0;
    zolChannelOrder channelOrder = zolChannelOrder::vorbis;
    uint64_t streamLength = zolUnknownLength;
    uint64_t promisedLength = zolUnknownLength;
    zolLoopPoints loopPoints;
};

// Opens the image as codec. 0 with *decoder set; -100 for a codec this build does not decode
// or chained Ogg streams (*refusal says why, e.g. "built without Opus"); -300 for a damaged or
// cut-off file; -10.
int zolOpenDecoder(zolCodec codec, const unsigned char* image, size_t size, std::unique_ptr<zolDecoder>* decoder,
                   const char** refusal);
// The same over any reader (the decoder reads through a copy of it).
int zolOpenDecoder(zolCodec codec, const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder,
                   const char** refusal);

// A new Decoder(source) opened with its open(), which gives zolOpenDecoder's results.
template <class Decoder>
int zolOpenAs(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder) {
    std::unique_ptr<Decoder> opened(new (std::nothrow) Decoder(source));
    if (!opened) return ZOL_ERROR_NO_MEMORY;
    if (const int failed = opened->open()) return failed;
    *decoder = std::move(opened);
    return ZOL_OK;
}

// The decoders built in, one per codec file; same results as zolOpenDecoder.
int zolOpenVorbis(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder);
int zolOpenOpus(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder);
int zolOpenFlac(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder);
int zolOpenMp3(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder);

#endif

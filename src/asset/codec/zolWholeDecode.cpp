#include "asset/codec/zolWholeDecode.hpp"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "asset/codec/zolDownmix.hpp"
#include "zolConstants.h"

namespace {

const unsigned int chunkFrames = 4096;
const char* const tooLong = "longer than the decode limit (maxDecodedSeconds)";

// A rate beyond any real file's, which would make the limit in frames absurd.
const unsigned int highestRate = 384000;

// The output buffer, grown as frames arrive, never to more than ceiling frames.
class zolGrowingSamples {
public:
    zolGrowingSamples(unsigned int frameChannels, uint64_t mostFrames) : channels(frameChannels), ceiling(mostFrames) {}
    ~zolGrowingSamples() { free(data); }

    // Room for count more frames. false when realloc failed.
    bool reserve(uint64_t count) {
        const uint64_t needed = frames + count;
        if (needed <= capacity) return true;
        uint64_t grown = capacity ? capacity * 2 : chunkFrames;
        if (grown > ceiling) grown = ceiling;
        if (grown < needed) grown = needed;
        int16_t* bigger = static_cast<int16_t*>(realloc(data, static_cast<size_t>(grown * channels * 2)));
        if (!bigger) return false;
        data = bigger;
        capacity = grown;
        return true;
    }

    int16_t* end() { return data + frames * channels; }
    void added(unsigned int count) { frames += count; }
    uint64_t size() const { return frames; }

    // Gives the buffer away (at least one byte, so that no frames still counts as loaded).
    unsigned char* release() {
        if (!data) data = static_cast<int16_t*>(malloc(1));
        unsigned char* given = reinterpret_cast<unsigned char*>(data);
        data = nullptr;
        return given;
    }

private:
    unsigned int channels;
    uint64_t ceiling;
    int16_t* data = nullptr;
    uint64_t frames = 0;
    uint64_t capacity = 0;
};

} // namespace

int zolDecodeWhole(zolCodec codec, const unsigned char* image, size_t size, unsigned int maxSeconds,
                   zolWholeDecode* out) {
    *out = zolWholeDecode();
    std::unique_ptr<zolDecoder> decoder;
    if (const int failed = zolOpenDecoder(codec, image, size, &decoder, &out->refusal)) return failed;
    const unsigned int fileChannels = decoder->channels();
    out->fileChannels = fileChannels;
    out->rate = decoder->rate();
    zolStereoMix mix;
    if (fileChannels > 2 && !zolStereoMixFor(decoder->order(), fileChannels, &mix)) {
        out->refusal = "more than two channels in a layout with no downmix";
        return ZOL_ERROR_UNSUPPORTED;
    }
    if (decoder->rate() > highestRate) {
        out->refusal = "sample rate above 384 kHz";
        return ZOL_ERROR_UNSUPPORTED;
    }
    const unsigned int channels = fileChannels > 2 ? 2 : fileChannels;
    // The sound counts its frames and bytes in unsigned int.
    uint64_t limit = uint64_t(maxSeconds) * decoder->rate();
    const uint64_t addressable = UINT_MAX / (2u * channels);
    if (limit > addressable) limit = addressable;
    const uint64_t length = decoder->length();
    if (length != zolUnknownLength && length > limit) {
        out->refusal = tooLong;
        return ZOL_ERROR_UNSUPPORTED;
    }

    // One chunk beyond the limit is read before the limit is known to be passed.
    zolGrowingSamples samples(channels, limit + chunkFrames);
    // Decoded frames of the file's own width before the downmix; stereo and mono go straight in.
    int16_t* wide = nullptr;
    if (fileChannels > 2) {
        wide = static_cast<int16_t*>(malloc(size_t(chunkFrames) * fileChannels * sizeof(int16_t)));
        if (!wide) return ZOL_ERROR_NO_MEMORY;
    }
    std::unique_ptr<int16_t, decltype(&free)> wideOwner(wide, &free);
    for (;;) {
        if (!samples.reserve(chunkFrames)) return ZOL_ERROR_NO_MEMORY;
        unsigned int got = 0;
        if (const int failed = decoder->read(wide ? wide : samples.end(), chunkFrames, &got)) return failed;
        if (got == 0) break;
        if (samples.size() + got > limit) {
            out->refusal = tooLong;
            return ZOL_ERROR_UNSUPPORTED;
        }
        if (wide) zolDownmixToStereo(mix, wide, got, samples.end());
        samples.added(got);
    }
    const uint64_t declared = decoder->declaredLength();
    if (declared != zolUnknownLength && declared != samples.size()) return ZOL_ERROR_MALFORMED;

    out->frames = static_cast<unsigned int>(samples.size());
    out->channels = channels;
    out->loop = decoder->loop();
    out->samples.bytes = out->frames * channels * 2;
    out->samples.data = samples.release();
    if (!out->samples.data) return ZOL_ERROR_NO_MEMORY;
    return ZOL_OK;
}

// Ogg Opus through libopusfile, always at 48 kHz, the pre-skip and the header gain applied.
#include <opusfile.h>

#include "asset/codec/zolCommentTags.hpp"
#include "asset/codec/zolDecoder.hpp"
#include "asset/codec/zolImageReader.hpp"
#include "zolConstants.h"

namespace {

const unsigned int opusRate = 48000;
// A seek starts decoding this far before its frame: opusfile's own 80 ms leave a decoder state
// that differs from a continuous decode's for some 100 ms (by up to 3000); after 500 ms more the
// 16-bit output is the continuous decode's on every file tried.
const unsigned int seekPreRoll = 24000;
const unsigned int skipFrames = 1024;

int readImage(void* source, unsigned char* out, int count) {
    return count <= 0 ? 0 : static_cast<int>(static_cast<zolImageReader*>(source)->read(out, size_t(count)));
}

int seekImage(void* source, opus_int64 offset, int whence) {
    return static_cast<zolImageReader*>(source)->seek(offset, whence) ? 0 : -1;
}

opus_int64 tellImage(void* source) { return static_cast<opus_int64>(static_cast<zolImageReader*>(source)->tell()); }

class zolOpusDecoder final : public zolDecoder {
public:
    explicit zolOpusDecoder(const zolImageReader& source) : reader(source) {}
    ~zolOpusDecoder() override {
        if (file) op_free(file);
    }

    int open() {
        const OpusFileCallbacks callbacks = {readImage, seekImage, tellImage, nullptr};
        int error = 0;
        file = op_open_callbacks(&reader, &callbacks, nullptr, 0, &error);
        if (!file) return error == OP_EFAULT ? ZOL_ERROR_NO_MEMORY : ZOL_ERROR_MALFORMED;
        // Plain rounding, as opusdec --no-dither writes: the same file decodes the same way twice.
        op_set_dither_enabled(file, 0);
        const OpusHead* head = op_head(file, -1);
        if (!head || head->channel_count < 1) return ZOL_ERROR_MALFORMED;
        streamRate = opusRate;
        streamChannels = static_cast<unsigned int>(head->channel_count);
        skipped.reset(new (std::nothrow) int16_t[size_t(skipFrames) * streamChannels]);
        if (!skipped) return ZOL_ERROR_NO_MEMORY;
        channelOrder = head->mapping_family <= 1 ? zolChannelOrder::vorbis : zolChannelOrder::unknown;
        const ogg_int64_t total = op_pcm_total(file, -1);
        if (total >= 0) streamLength = static_cast<uint64_t>(total);
        zolLoopTagReader tags;
        if (const OpusTags* comments = op_tags(file, -1))
            tags.takeList(comments->user_comments, comments->comment_lengths, comments->comments);
        loopPoints = tags.points(streamLength);
        return ZOL_OK;
    }

    int read(int16_t* out, unsigned int frames, unsigned int* got) override {
        *got = 0;
        while (*got < frames) {
            const size_t wanted = size_t(frames - *got) * streamChannels;
            const int room = wanted > 65536 ? 65536 : static_cast<int>(wanted);
            // No link changes the channel count: chained files are refused at open.
            const int decoded = op_read(file, out + size_t(*got) * streamChannels, room, nullptr);
            if (decoded == 0) return ZOL_OK;
            if (decoded < 0) return decoded == OP_EFAULT ? ZOL_ERROR_NO_MEMORY : ZOL_ERROR_MALFORMED;
            *got += static_cast<unsigned int>(decoded);
        }
        return ZOL_OK;
    }

    int seek(uint64_t frame) override {
        const uint64_t start = frame > seekPreRoll ? frame - seekPreRoll : 0;
        if (op_pcm_seek(file, static_cast<ogg_int64_t>(start)) != 0) return ZOL_ERROR_MALFORMED;
        for (uint64_t left = frame - start; left > 0;) {
            unsigned int got = 0;
            const unsigned int span = left < skipFrames ? static_cast<unsigned int>(left) : skipFrames;
            if (read(skipped.get(), span, &got) != ZOL_OK || got == 0) return ZOL_ERROR_MALFORMED;
            left -= got;
        }
        return ZOL_OK;
    }

private:
    zolImageReader reader;
    OggOpusFile* file = nullptr;
    std::unique_ptr<int16_t[]> skipped; // the pre-roll a seek decodes and drops
};

} // namespace

int zolOpenOpus(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder) {
    return zolOpenAs<zolOpusDecoder>(source, decoder);
}

// Ogg Vorbis through libvorbisfile.
#include <vorbis/vorbisfile.h>

#include "asset/codec/zolCommentTags.hpp"
#include "asset/codec/zolDecoder.hpp"
#include "asset/codec/zolImageReader.hpp"
#include "zolConstants.h"

namespace {

size_t readImage(void* out, size_t size, size_t count, void* source) {
    if (size == 0) return 0;
    return static_cast<zolImageReader*>(source)->read(out, size * count) / size;
}

int seekImage(void* source, ogg_int64_t offset, int whence) {
    return static_cast<zolImageReader*>(source)->seek(offset, whence) ? 0 : -1;
}

long tellImage(void* source) { return static_cast<long>(static_cast<zolImageReader*>(source)->tell()); }

bool hostIsBigEndian() {
    const uint16_t one = 1;
    return *reinterpret_cast<const unsigned char*>(&one) == 0;
}

class zolVorbisDecoder final : public zolDecoder {
public:
    explicit zolVorbisDecoder(const zolImageReader& source) : reader(source) {}
    ~zolVorbisDecoder() override {
        if (opened) ov_clear(&file);
    }

    int open() {
        const ov_callbacks callbacks = {readImage, seekImage, nullptr, tellImage};
        const int result = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
        if (result != 0) return result == OV_EFAULT ? ZOL_ERROR_NO_MEMORY : ZOL_ERROR_MALFORMED;
        opened = true;
        const vorbis_info* info = ov_info(&file, -1);
        if (!info || info->channels < 1 || info->rate < 1) return ZOL_ERROR_MALFORMED;
        streamRate = static_cast<unsigned int>(info->rate);
        streamChannels = static_cast<unsigned int>(info->channels);
        channelOrder = zolChannelOrder::vorbis;
        const ogg_int64_t total = ov_pcm_total(&file, -1);
        if (total >= 0) streamLength = static_cast<uint64_t>(total);
        zolLoopTagReader tags;
        if (const vorbis_comment* comments = ov_comment(&file, -1))
            tags.takeList(comments->user_comments, comments->comment_lengths, comments->comments);
        loopPoints = tags.points(streamLength);
        return ZOL_OK;
    }

    int read(int16_t* out, unsigned int frames, unsigned int* got) override {
        *got = 0;
        const size_t frameBytes = size_t(2) * streamChannels;
        while (*got < frames) {
            const size_t wanted = (frames - *got) * frameBytes;
            const int ask = wanted > 65536 ? 65536 : static_cast<int>(wanted);
            int link = 0; // always 0: chained files are refused at open
            char* at = reinterpret_cast<char*>(out + size_t(*got) * streamChannels);
            const long bytes = ov_read(&file, at, ask, hostIsBigEndian() ? 1 : 0, 2, 1, &link);
            if (bytes == 0) return ZOL_OK;
            if (bytes < 0) return ZOL_ERROR_MALFORMED;
            if (bytes % frameBytes != 0) return ZOL_ERROR_MALFORMED;
            *got += static_cast<unsigned int>(bytes / frameBytes);
        }
        return ZOL_OK;
    }

    int seek(uint64_t frame) override {
        return ov_pcm_seek(&file, static_cast<ogg_int64_t>(frame)) == 0 ? ZOL_OK : ZOL_ERROR_MALFORMED;
    }

private:
    zolImageReader reader;
    OggVorbis_File file;
    bool opened = false;
};

} // namespace

int zolOpenVorbis(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder) {
    return zolOpenAs<zolVorbisDecoder>(source, decoder);
}

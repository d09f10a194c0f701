// MPEG audio through libmpg123, gapless: the encoder delay and padding that a LAME/Xing tag
// gives are cut, so the frames are those the encoder was given.
#include <mpg123.h>

#include "asset/codec/zolDecoder.hpp"
#include "asset/codec/zolImageReader.hpp"
#include "zolConstants.h"

namespace {

mpg123_ssize_t readImage(void* source, void* out, size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<zolImageReader*>(source)->read(out, count));
}

off_t seekImage(void* source, off_t offset, int whence) {
    zolImageReader& reader = *static_cast<zolImageReader*>(source);
    return reader.seek(offset, whence) ? static_cast<off_t>(reader.tell()) : off_t(-1);
}

class zolMp3Decoder final : public zolDecoder {
public:
    explicit zolMp3Decoder(const zolImageReader& source) : reader(source) {}
    ~zolMp3Decoder() override {
        if (handle) mpg123_delete(handle); // closes the reader too; it needs no cleanup
    }

    int open() {
        int error = MPG123_OK;
        handle = mpg123_new(nullptr, &error);
        if (!handle) return error == MPG123_OUT_OF_MEM ? ZOL_ERROR_NO_MEMORY : ZOL_ERROR_MALFORMED;
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
        // 16-bit at the file's own rate and channel count: no resampling or mixing in the library.
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(handle, readImage, seekImage, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle, &reader) != MPG123_OK)
            return failure();
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate < 1 || channels < 1)
            return failure();
        streamRate = static_cast<unsigned int>(rate);
        streamChannels = static_cast<unsigned int>(channels);
        channelOrder = zolChannelOrder::vorbis; // one or two channels: the order does not matter
        // Counting the frames makes the length exact and seeks sample-accurate.
        if (mpg123_scan(handle) != MPG123_OK) return failure();
        const off_t total = mpg123_length(handle);
        if (total >= 0) streamLength = static_cast<uint64_t>(total);
        return ZOL_OK;
    }

    int read(int16_t* out, unsigned int frames, unsigned int* got) override {
        *got = 0;
        const size_t frameBytes = size_t(2) * streamChannels;
        while (*got < frames) {
            size_t done = 0;
            const int result = mpg123_read(handle, out + size_t(*got) * streamChannels,
                                           size_t(frames - *got) * frameBytes, &done);
            if (done % frameBytes != 0) return ZOL_ERROR_MALFORMED;
            *got += static_cast<unsigned int>(done / frameBytes);
            if (result == MPG123_DONE) return ZOL_OK;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                // A file joined from parts of other formats: those frames are not ours to mix.
                if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK ||
                    unsigned(rate) != streamRate || unsigned(channels) != streamChannels)
                    return ZOL_ERROR_MALFORMED;
                continue;
            }
            if (result != MPG123_OK) return failure();
            if (done == 0) return ZOL_ERROR_MALFORMED; // no progress and no end
        }
        return ZOL_OK;
    }

    int seek(uint64_t frame) override {
        return mpg123_seek(handle, static_cast<off_t>(frame), SEEK_SET) >= 0 ? ZOL_OK : ZOL_ERROR_MALFORMED;
    }

private:
    int failure() const {
        return mpg123_errcode(handle) == MPG123_OUT_OF_MEM ? ZOL_ERROR_NO_MEMORY : ZOL_ERROR_MALFORMED;
    }

    zolImageReader reader;
    mpg123_handle* handle = nullptr;
};

} // namespace

int zolOpenMp3(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder) {
    return zolOpenAs<zolMp3Decoder>(source, decoder);
}

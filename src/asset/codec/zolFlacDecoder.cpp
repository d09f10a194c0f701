// Native FLAC through libFLAC's stream decoder. Samples of other widths than 16 bits are
// shifted to 16 (wider ones lose their low bits, as a plain truncation does).
#include <FLAC/stream_decoder.h>
#include <stdlib.h>
#include <string.h>

#include "asset/codec/zolCommentTags.hpp"
#include "asset/codec/zolDecoder.hpp"
#include "asset/codec/zolImageReader.hpp"
#include "zolConstants.h"

namespace {

// The most frames one FLAC block holds.
const unsigned int mostBlockFrames = 65535;

class zolFlacDecoder final : public zolDecoder {
public:
    explicit zolFlacDecoder(const zolImageReader& source) : reader(source) {}
    ~zolFlacDecoder() override {
        if (decoder) FLAC__stream_decoder_delete(decoder);
        free(block);
    }

    int open() {
        decoder = FLAC__stream_decoder_new();
        if (!decoder) return ZOL_ERROR_NO_MEMORY;
        FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
        const FLAC__StreamDecoderInitStatus init = FLAC__stream_decoder_init_stream(
            decoder, readImage, seekImage, tellImage, lengthOfImage, imageEnded, takeBlock, takeMetadata,
            noteError, this);
        if (init == FLAC__STREAM_DECODER_INIT_STATUS_MEMORY_ALLOCATION_ERROR) return ZOL_ERROR_NO_MEMORY;
        if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK) return ZOL_ERROR_MALFORMED;
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder) || damaged || !infoSeen) return failure();
        block = static_cast<int16_t*>(malloc(size_t(mostBlockFrames) * streamChannels * sizeof(int16_t)));
        if (!block) return ZOL_ERROR_NO_MEMORY;
        loopPoints = tags.points(streamLength);
        return ZOL_OK;
    }

    int read(int16_t* out, unsigned int frames, unsigned int* got) override {
        *got = 0;
        while (*got < frames) {
            if (blockRead == blockFrames) {
                if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) break;
                blockRead = blockFrames = 0;
                const uint64_t before = reader.tell();
                if (!FLAC__stream_decoder_process_single(decoder) || damaged) return failure();
                // A step that neither decoded nor read would be taken again forever.
                if (blockFrames == 0 && reader.tell() == before &&
                    FLAC__stream_decoder_get_state(decoder) != FLAC__STREAM_DECODER_END_OF_STREAM)
                    return ZOL_ERROR_MALFORMED;
                continue;
            }
            const unsigned int wanted = frames - *got;
            const unsigned int left = blockFrames - blockRead;
            const unsigned int taken = wanted < left ? wanted : left;
            memcpy(out + size_t(*got) * streamChannels, block + size_t(blockRead) * streamChannels,
                   size_t(taken) * streamChannels * sizeof(int16_t));
            blockRead += taken;
            *got += taken;
        }
        return ZOL_OK;
    }

    int seek(uint64_t frame) override {
        blockRead = blockFrames = 0;
        damaged = false;
        if (FLAC__stream_decoder_seek_absolute(decoder, frame) && !damaged) return ZOL_OK;
        // A failed seek leaves the decoder to be flushed before it decodes again.
        FLAC__stream_decoder_flush(decoder);
        blockRead = blockFrames = 0;
        return ZOL_ERROR_MALFORMED;
    }

private:
    int failure() const {
        const bool memory = FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR;
        return memory ? ZOL_ERROR_NO_MEMORY : ZOL_ERROR_MALFORMED;
    }

    static zolFlacDecoder& self(void* client) { return *static_cast<zolFlacDecoder*>(client); }

    static FLAC__StreamDecoderReadStatus readImage(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                   void* client) {
        *bytes = self(client).reader.read(buffer, *bytes);
        return *bytes ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekImage(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client) {
        const bool inside = offset <= self(client).reader.length() &&
                            self(client).reader.seek(static_cast<int64_t>(offset), SEEK_SET);
        return inside ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellImage(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client) {
        *offset = self(client).reader.tell();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthOfImage(const FLAC__StreamDecoder*, FLAC__uint64* length,
                                                         void* client) {
        *length = self(client).reader.length();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool imageEnded(const FLAC__StreamDecoder*, void* client) { return self(client).reader.atEnd(); }

    static void takeMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
        zolFlacDecoder& flac = self(client);
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && !flac.infoSeen) {
            const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
            if (info.channels < 1 || info.sample_rate < 1) {
                flac.damaged = true;
                return;
            }
            flac.infoSeen = true;
            flac.streamRate = info.sample_rate;
            flac.streamChannels = info.channels;
            flac.channelOrder = zolChannelOrder::wave;
            if (info.total_samples) flac.streamLength = flac.promisedLength = info.total_samples;
        } else if (metadata->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            const FLAC__StreamMetadata_VorbisComment& comments = metadata->data.vorbis_comment;
            for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
                const FLAC__StreamMetadata_VorbisComment_Entry& entry = comments.comments[i];
                if (entry.entry) flac.tags.take(reinterpret_cast<const char*>(entry.entry), entry.length);
            }
        }
    }

    static FLAC__StreamDecoderWriteStatus takeBlock(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                    const FLAC__int32* const channels[], void* client) {
        zolFlacDecoder& flac = self(client);
        const FLAC__FrameHeader& header = frame->header;
        // A block that does not match the stream info is a lie this decoder does not follow.
        if (!flac.block || header.channels != flac.streamChannels || header.sample_rate != flac.streamRate ||
            header.blocksize > mostBlockFrames || header.bits_per_sample < 4 || header.bits_per_sample > 32) {
            flac.damaged = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        const unsigned int bits = header.bits_per_sample;
        for (unsigned int c = 0; c < header.channels; ++c) {
            const FLAC__int32* in = channels[c];
            int16_t* out = flac.block + c;
            for (unsigned int f = 0; f < header.blocksize; ++f, out += header.channels) {
                const int32_t sample = in[f];
                *out = static_cast<int16_t>(bits >= 16 ? sample >> (bits - 16) : sample * (1 << (16 - bits)));
            }
        }
        flac.blockFrames = header.blocksize;
        flac.blockRead = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
        self(client).damaged = true;
    }

    zolImageReader reader;
    FLAC__StreamDecoder* decoder = nullptr;
    zolLoopTagReader tags;
    int16_t* block = nullptr; // the last decoded block, interleaved
    unsigned int blockFrames = 0;
    unsigned int blockRead = 0;
    bool infoSeen = false;
    bool damaged = false;
};

} // namespace

int zolOpenFlac(const zolImageReader& source, std::unique_ptr<zolDecoder>* decoder) {
    return zolOpenAs<zolFlacDecoder>(source, decoder);
}

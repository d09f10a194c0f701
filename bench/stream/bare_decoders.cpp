// Each codec's library on its own, as a host without zol would decode: the same 16-bit output
// settings zol asks for (Opus without dither, MP3 gapless), into one reused buffer.
#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <string.h>

#include <vector>

#include "stream_workload.hpp"

namespace {

const int bufferSamples = 2 * 4096;

uint64_t vorbis(const char* path) {
    OggVorbis_File file;
    if (ov_fopen(path, &file) != 0) return 0;
    std::vector<char> buffer(bufferSamples * 2);
    uint64_t bytes = 0;
    int section = 0;
    for (long got; (got = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section)) > 0;)
        bytes += static_cast<uint64_t>(got);
    const int channels = ov_info(&file, -1)->channels;
    ov_clear(&file);
    return bytes / 2 / static_cast<unsigned int>(channels);
}

uint64_t opus(const char* path) {
    int error = 0;
    OggOpusFile* file = op_open_file(path, &error);
    if (!file) return 0;
    op_set_dither_enabled(file, 0);
    std::vector<opus_int16> buffer(bufferSamples);
    uint64_t frames = 0;
    for (int got; (got = op_read(file, buffer.data(), bufferSamples, nullptr)) > 0;) frames += static_cast<uint64_t>(got);
    op_free(file);
    return frames;
}

FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const channels[], void* context) {
    // Interleaved 16-bit, as a player hands it on.
    static std::vector<int16_t> out;
    out.resize(size_t(frame->header.blocksize) * frame->header.channels);
    for (unsigned int i = 0; i < frame->header.blocksize; ++i)
        for (unsigned int c = 0; c < frame->header.channels; ++c)
            out[size_t(i) * frame->header.channels + c] = static_cast<int16_t>(channels[c][i]);
    *static_cast<uint64_t*>(context) += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

uint64_t flac(const char* path) {
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    uint64_t frames = 0;
    if (FLAC__stream_decoder_init_file(decoder, path, flacWrite, nullptr, flacError, &frames) ==
        FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_delete(decoder);
    return frames;
}

uint64_t mp3(const char* path) {
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    uint64_t bytes = 0;
    if (mpg123_open(handle, path) == MPG123_OK) {
        std::vector<unsigned char> buffer(bufferSamples * 2);
        for (;;) {
            size_t done = 0;
            const int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
            bytes += done;
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
        }
    }
    mpg123_delete(handle);
    return bytes / 4;
}

} // namespace

uint64_t decodeBare(const StreamFile& file) {
    const char* path = file.path.c_str();
    if (strcmp(file.codec, "vorbis") == 0) return vorbis(path);
    if (strcmp(file.codec, "opus") == 0) return opus(path);
    if (strcmp(file.codec, "flac") == 0) return flac(path);
    return mp3(path);
}

#include "asset/zolWaveStreamDecoder.hpp"

#include <string.h>

#include "asset/zolWaveDecoders.hpp"
#include "zolConstants.h"

namespace {

// The chunk walk's random access over the stream's reader.
class ReaderWaveSource final : public zolWaveSource {
public:
    explicit ReaderWaveSource(zolImageReader& source) : reader(source) {}
    uint64_t length() const override { return reader.length(); }
    size_t read(uint64_t offset, unsigned char* out, size_t count) override {
        return reader.seek(static_cast<int64_t>(offset), SEEK_SET) ? reader.read(out, count) : 0;
    }

private:
    zolImageReader& reader;
};

// Bytes of sample-for-sample data read at a time.
const size_t pieceBytes = 8192;

class zolWaveStreamDecoder final : public zolDecoder {
public:
    explicit zolWaveStreamDecoder(const zolImageReader& source) : reader(source) {}

    int open(zolMissingFields missing, const char** refusal) {
        ReaderWaveSource walk(reader);
        const int result = zolReadWaveLayout(walk, missing, &layout);
        *refusal = layout.refusal;
        if (result != ZOL_OK) return result;
        const struct_WaveHeader& format = layout.format;
        streamRate = format.nSamplesPerSec;
        streamChannels = format.nChannels;
        channelOrder = zolChannelOrder::wave;
        const uint32_t bytes = layout.dataSize;
        // As the file loader of sounds refuses it.
        if (missing == zolMissingFields::readAsZero && bytes == 0) {
            *refusal = "empty data chunk";
            return ZOL_ERROR_MALFORMED;
        }
        switch (layout.encoding) {
        case zolWaveEncoding::msAdpcm:
            if (!zolMsAdpcmLayoutFits(format)) {
                *refusal = "block layout or coefficients that cannot be decoded";
                return ZOL_ERROR_UNSUPPORTED;
            }
            blockFrames = format.wSamplesPerBlock;
            streamLength = uint64_t(bytes / format.nBlockAlign) * blockFrames; // a trailing partial block is dropped
            break;
        case zolWaveEncoding::imaAdpcm:
            if (zolCheckImaLayout(format) != ZOL_OK) {
                *refusal = "block layout that cannot be decoded";
                return ZOL_ERROR_UNSUPPORTED;
            }
            blockFrames = format.wSamplesPerBlock;
            streamLength = zolImaFrames(format, bytes);
            break;
        default:
            sampleBytes = layout.encoding == zolWaveEncoding::pcm8    ? 1
                          : layout.encoding == zolWaveEncoding::pcm16 ? 2
                                                                      : zolSampleBytesOf(layout.encoding);
            streamLength = bytes / (sampleBytes * streamChannels);
            break;
        }
        const size_t bufferBytes = blockFrames ? format.nBlockAlign : pieceBytes;
        raw.reset(new (std::nothrow) unsigned char[bufferBytes]);
        if (blockFrames) block.reset(new (std::nothrow) int16_t[size_t(blockFrames) * streamChannels]);
        if (!raw || (blockFrames && !block)) return ZOL_ERROR_NO_MEMORY;
        promisedLength = streamLength;
        // Points outside the data are ignored, as a sound ignores them.
        if (layout.hasLoop && layout.loopEnd <= streamLength && layout.loopStart < layout.loopEnd) {
            loopPoints.present = true;
            loopPoints.start = layout.loopStart;
            loopPoints.end = layout.loopEnd;
        }
        *refusal = nullptr;
        return ZOL_OK;
    }

    int read(int16_t* out, unsigned int frames, unsigned int* got) override {
        *got = 0;
        while (*got < frames && position < streamLength) {
            const unsigned int wanted = frames - *got;
            int16_t* to = out + size_t(*got) * streamChannels;
            const unsigned int done = blockFrames ? fromBlock(to, wanted) : samplewise(to, wanted);
            if (done == 0) return ZOL_ERROR_MALFORMED;
            *got += done;
            position += done;
        }
        return ZOL_OK;
    }

    int seek(uint64_t frame) override {
        if (frame > streamLength) return ZOL_ERROR_MALFORMED;
        position = frame;
        return ZOL_OK;
    }

private:
    // Up to frames frames of sample-for-sample data from position; 0 when the file cannot be read.
    unsigned int samplewise(int16_t* out, unsigned int frames) {
        const unsigned int frameBytes = sampleBytes * streamChannels;
        uint64_t count = pieceBytes / frameBytes;
        if (count > frames) count = frames;
        if (count > streamLength - position) count = streamLength - position;
        const size_t bytes = size_t(count) * frameBytes;
        if (!reader.seek(static_cast<int64_t>(layout.dataOffset + position * frameBytes), SEEK_SET) ||
            reader.read(raw.get(), bytes) != bytes)
            return 0;
        const size_t samples = size_t(count) * streamChannels;
        unsigned char* const to = reinterpret_cast<unsigned char*>(out);
        if (layout.encoding == zolWaveEncoding::pcm8) {
            for (size_t i = 0; i < samples; ++i) zolPutSample16(to + 2 * i, (raw[i] - 128) * 256);
        } else if (layout.encoding == zolWaveEncoding::pcm16) {
            memcpy(to, raw.get(), bytes);
        } else {
            zolDecodeSamples(layout.encoding, raw.get(), samples, to);
        }
        return static_cast<unsigned int>(count);
    }

    // Up to frames frames from the block that holds position, decoding it first when it is not
    // the one in hand; 0 when it cannot be read or decoded.
    unsigned int fromBlock(int16_t* out, unsigned int frames) {
        const uint64_t index = position / blockFrames;
        if (index != decodedBlock && !decodeBlock(index)) return 0;
        const unsigned int within = static_cast<unsigned int>(position - index * blockFrames);
        if (within >= blockFramesHeld) return 0;
        unsigned int count = blockFramesHeld - within;
        if (count > frames) count = frames;
        memcpy(out, block.get() + size_t(within) * streamChannels, size_t(count) * streamChannels * sizeof(int16_t));
        return count;
    }

    bool decodeBlock(uint64_t index) {
        decodedBlock = UINT64_MAX;
        const uint32_t blockAlign = layout.format.nBlockAlign;
        const uint64_t start = index * blockAlign;
        const uint64_t left = layout.dataSize - start;
        const uint32_t bytes = left < blockAlign ? static_cast<uint32_t>(left) : blockAlign;
        if (!reader.seek(static_cast<int64_t>(layout.dataOffset + start), SEEK_SET) || reader.read(raw.get(), bytes) != bytes)
            return false;
        unsigned char* const to = reinterpret_cast<unsigned char*>(block.get());
        if (layout.encoding == zolWaveEncoding::imaAdpcm) {
            blockFramesHeld = zolDecodeImaBlock(raw.get(), bytes, streamChannels, blockFrames, to);
        } else {
            // A block whose header names no coefficient pair: the sound loader refuses the file.
            if (bytes < blockAlign || !zolDecodeMsAdpcmBlock(layout.format, raw.get(), to)) return false;
            blockFramesHeld = blockFrames;
        }
        decodedBlock = index;
        return true;
    }

    zolImageReader reader;
    zolWaveLayout layout = zolWaveLayout();
    unsigned int sampleBytes = 0;  // sample-for-sample encodings
    unsigned int blockFrames = 0;  // ADPCM: frames a block
    std::unique_ptr<unsigned char[]> raw;
    std::unique_ptr<int16_t[]> block; // ADPCM: the block decodedBlock
    uint64_t decodedBlock = UINT64_MAX;
    unsigned int blockFramesHeld = 0;
    uint64_t position = 0;
};

} // namespace

int zolOpenWaveDecoder(const zolImageReader& source, zolMissingFields missing, std::unique_ptr<zolDecoder>* decoder,
                       const char** refusal) {
    std::unique_ptr<zolWaveStreamDecoder> opened(new (std::nothrow) zolWaveStreamDecoder(source));
    *refusal = nullptr;
    if (!opened) return ZOL_ERROR_NO_MEMORY;
    if (const int failed = opened->open(missing, refusal)) return failed;
    *decoder = std::move(opened);
    return ZOL_OK;
}

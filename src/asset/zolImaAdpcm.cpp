// IMA ADPCM (format tag 0x11) in the Microsoft block layout: each block opens with one
// header per channel (the first sample and a step index), then the codes of each channel in
// groups of four bytes, eight samples a group, low nibble first.
#include "asset/zolWaveDecoders.hpp"
#include "zolConstants.h"

namespace {

const int16_t stepSizes[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int indexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int lastIndex = 88;
const unsigned int headerBytesPerChannel = 4;
const unsigned int groupBytes = 4; // one channel's bytes of a group
const unsigned int framesPerGroup = 8;

struct Channel {
    int sample;
    int index;
};

// The difference is the code's magnitude plus a half, times the step, over four: the
// format's shift-and-add sum without its truncations, as ffmpeg decodes it bit for bit.
inline int decodeCode(Channel& c, unsigned int code) {
    const int step = stepSizes[c.index];
    const int difference = ((2 * static_cast<int>(code & 7) + 1) * step) >> 3;
    int sample = code & 8 ? c.sample - difference : c.sample + difference;
    if (sample > 32767) sample = 32767;
    if (sample < -32768) sample = -32768;
    c.sample = sample;
    int index = c.index + indexSteps[code & 7];
    c.index = index < 0 ? 0 : (index > lastIndex ? lastIndex : index);
    return sample;
}

} // namespace

uint32_t zolDecodeImaBlock(const unsigned char* in, uint32_t bytes, unsigned int channels, uint32_t framesPerBlock,
                           unsigned char* out) {
    const unsigned int header = headerBytesPerChannel * channels;
    const uint32_t groups = (bytes - header) / (groupBytes * channels);
    uint32_t frames = 1 + groups * framesPerGroup;
    if (frames > framesPerBlock) frames = framesPerBlock;
    const size_t frameBytes = 2 * channels;
    for (unsigned int ch = 0; ch < channels; ++ch) {
        const unsigned char* h = in + headerBytesPerChannel * ch;
        Channel c;
        c.sample = static_cast<int16_t>(h[0] | (h[1] << 8));
        // A step index past the table's end is taken as its last entry.
        c.index = h[2] > lastIndex ? lastIndex : h[2];
        unsigned char* o = out + 2 * ch;
        zolPutSample16(o, c.sample);
        o += frameBytes;
        const unsigned char* codes = in + header + groupBytes * ch;
        uint32_t left = frames - 1;
        while (left >= framesPerGroup) {
            for (unsigned int b = 0; b < groupBytes; ++b) {
                zolPutSample16(o, decodeCode(c, codes[b] & 0x0F));
                zolPutSample16(o + frameBytes, decodeCode(c, codes[b] >> 4));
                o += 2 * frameBytes;
            }
            codes += groupBytes * channels;
            left -= framesPerGroup;
        }
        for (uint32_t k = 0; k < left; ++k, o += frameBytes) {
            const unsigned int byte = codes[k / 2];
            zolPutSample16(o, decodeCode(c, k & 1 ? byte >> 4 : byte & 0x0F));
        }
    }
    return frames;
}

int zolCheckImaLayout(const struct_WaveHeader& format) {
    const unsigned int channels = format.nChannels;
    const unsigned int header = headerBytesPerChannel * channels;
    if (channels < 1 || channels > 2 || format.wSamplesPerBlock < 1 || format.nBlockAlign < header)
        return ZOL_ERROR_UNSUPPORTED;
    // A block must hold the codes of all its frames.
    const uint64_t groupsNeeded = (format.wSamplesPerBlock - 1 + framesPerGroup - 1) / framesPerGroup;
    if (header + groupsNeeded * groupBytes * channels > format.nBlockAlign) return ZOL_ERROR_UNSUPPORTED;
    return ZOL_OK;
}

uint64_t zolImaFrames(const struct_WaveHeader& format, uint32_t bytes) {
    const unsigned int channels = format.nChannels;
    const uint32_t framesPerBlock = format.wSamplesPerBlock;
    const unsigned int header = headerBytesPerChannel * channels;
    const uint32_t rest = bytes % format.nBlockAlign; // a last block cut short keeps its whole groups
    uint64_t frames = uint64_t(bytes / format.nBlockAlign) * framesPerBlock;
    if (rest >= header) {
        const uint64_t restFrames = 1 + uint64_t((rest - header) / (groupBytes * channels)) * framesPerGroup;
        frames += restFrames < framesPerBlock ? restFrames : framesPerBlock;
    }
    return frames;
}

int zolDecodeImaAdpcm(const struct_WaveHeader& format, const unsigned char* in, uint32_t bytes,
                      zolDecodedSamples* out) {
    if (const int refused = zolCheckImaLayout(format)) return refused;
    const unsigned int channels = format.nChannels;
    const uint32_t blockAlign = format.nBlockAlign;
    const uint32_t framesPerBlock = format.wSamplesPerBlock;
    const unsigned int header = headerBytesPerChannel * channels;
    const uint32_t blocks = bytes / blockAlign;
    const uint32_t rest = bytes % blockAlign;
    unsigned char* const data = zolAllocateDecoded(zolImaFrames(format, bytes) * channels * 2);
    if (!data) return ZOL_ERROR_NO_MEMORY;
    unsigned char* o = data;
    for (uint32_t block = 0; block < blocks; ++block, in += blockAlign)
        o += size_t(zolDecodeImaBlock(in, blockAlign, channels, framesPerBlock, o)) * channels * 2;
    if (rest >= header) o += size_t(zolDecodeImaBlock(in, rest, channels, framesPerBlock, o)) * channels * 2;
    out->data = data;
    out->bytes = static_cast<uint32_t>(o - data);
    return ZOL_OK;
}

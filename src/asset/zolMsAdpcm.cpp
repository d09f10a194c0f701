#include "zolSound.hpp"

#include <stdint.h>
#include <stdlib.h>

#include "asset/zolWaveDecoders.hpp"

namespace {

const unsigned int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                     768, 614, 512, 409, 307, 230, 230, 230};
const unsigned int standardPairs = 7;

unsigned int blockHeaderBytes(unsigned int channels) { return 7 * channels; }

unsigned int blockCodeCount(unsigned int channels, unsigned int samplesPerBlock) {
    return channels * (samplesPerBlock - 2);
}

int16_t le16s(const unsigned char* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The block header restarts every channel: all predictors, then deltas, then sample1, then sample2.
bool readBlockHeader(const unsigned char* in, unsigned int channels, struct_decodestate_MSADPCM* states[2]) {
    for (unsigned int c = 0; c < channels; ++c) {
        struct_decodestate_MSADPCM* state = states[c];
        state->predictor = in[c];
        state->delta = static_cast<uint16_t>(le16s(in + channels + 2 * c));
        state->sample1 = le16s(in + 3 * channels + 2 * c);
        state->sample2 = le16s(in + 5 * channels + 2 * c);
        if (state->predictor >= standardPairs) return false; // names no pair
    }
    return true;
}

// The step itself, local so that the block loop inlines it (the exported member may be interposed).
inline int decodeNibble(struct_decodestate_MSADPCM* state, unsigned int code, int coef1, int coef2) {
    code &= 0x0F;
    // In 64 bits: two products of extreme samples and coefficients overflow 32 bits.
    const int64_t sum = static_cast<int64_t>(state->sample1) * coef1 + static_cast<int64_t>(state->sample2) * coef2;
    const int64_t prediction = sum / 256; // truncates toward zero, unlike a shift
    const int error = (code & 0x08) ? static_cast<int>(code) - 16 : static_cast<int>(code);
    int64_t sample = prediction + static_cast<int64_t>(error) * state->delta;
    if (sample > 32767) sample = 32767;
    if (sample < -32768) sample = -32768;
    state->sample2 = state->sample1;
    state->sample1 = static_cast<int16_t>(sample);
    uint32_t delta = adaptation[code] * static_cast<uint32_t>(state->delta) / 256;
    if (delta < 16) delta = 16;
    state->delta = static_cast<uint16_t>(delta);
    return static_cast<int>(sample);
}

// The codes of one block. They are decoded on local copies of the states: the output is
// written as bytes, which may alias anything, so states left in memory would be stored and
// reloaded around every sample.
unsigned char* decodeCodes(const unsigned char* in, unsigned int codes, struct_decodestate_MSADPCM* states[2],
                           const short* highPair, const short* lowPair, unsigned char* out) {
    struct_decodestate_MSADPCM high = *states[0];
    if (states[0] == states[1]) { // mono: both codes of a byte belong to the one channel
        for (unsigned int pair = 0; pair < codes / 2; ++pair) {
            const unsigned char byte = *in++;
            out = zolPutSample16(out, decodeNibble(&high, byte >> 4, highPair[0], highPair[1]));
            out = zolPutSample16(out, decodeNibble(&high, byte & 0x0F, highPair[0], highPair[1]));
        }
        // A block of an odd frame count ends on a high code; the low one is no frame.
        if (codes & 1) out = zolPutSample16(out, decodeNibble(&high, *in >> 4, highPair[0], highPair[1]));
        *states[0] = high;
        return out;
    }
    struct_decodestate_MSADPCM low = *states[1];
    for (unsigned int pair = 0; pair < codes / 2; ++pair) {
        const unsigned char byte = *in++;
        out = zolPutSample16(out, decodeNibble(&high, byte >> 4, highPair[0], highPair[1]));
        out = zolPutSample16(out, decodeNibble(&low, byte & 0x0F, lowPair[0], lowPair[1]));
    }
    *states[0] = high;
    *states[1] = low;
    return out;
}

// One whole block: its header, its first two frames, then its codes. Format is either form
// of the fmt fields.
template <class Format>
bool decodeBlock(const Format& format, const unsigned char* in, struct_decodestate_MSADPCM* states[2],
                 unsigned char*& out) {
    const unsigned int channels = format.nChannels;
    if (!readBlockHeader(in, channels, states)) return false;
    in += blockHeaderBytes(channels);
    for (unsigned int c = 0; c < channels; ++c) out = zolPutSample16(out, states[c]->sample2);
    for (unsigned int c = 0; c < channels; ++c) out = zolPutSample16(out, states[c]->sample1);
    out = decodeCodes(in, blockCodeCount(channels, format.wSamplesPerBlock), states, format.aCoef[states[0]->predictor],
                      format.aCoef[states[1]->predictor], out);
    return true;
}

} // namespace

bool zolMsAdpcmLayoutFits(const struct_WaveHeader& format) {
    if (format.wNumCoef != standardPairs) return false;
    // Blocks that cannot hold their own header and codes would be read past the data.
    const unsigned int channels = format.nChannels;
    const unsigned int samplesPerBlock = format.wSamplesPerBlock;
    if (channels < 1 || channels > 2 || format.nBlockAlign == 0 || samplesPerBlock < 2) return false;
    return blockHeaderBytes(channels) + (blockCodeCount(channels, samplesPerBlock) + 1) / 2 <= format.nBlockAlign;
}

bool zolDecodeMsAdpcmBlock(const struct_WaveHeader& format, const unsigned char* in, unsigned char* out) {
    struct_decodestate_MSADPCM states[2] = {};
    struct_decodestate_MSADPCM* channelStates[2] = {&states[0], format.nChannels == 2 ? &states[1] : &states[0]};
    return decodeBlock(format, in, channelStates, out);
}

int zolSound::init_MSADPCM(struct_WaveHeader* header) {
    adpcmFormat.wFormatTag = header->wFormatTag;
    adpcmFormat.nChannels = header->nChannels;
    adpcmFormat.nSamplesPerSec = header->nSamplesPerSec;
    adpcmFormat.nAvgBytesPerSec = header->nAvgBytesPerSec;
    adpcmFormat.nBlockAlign = header->nBlockAlign;
    adpcmFormat.wBitsPerSample = header->wBitsPerSample;
    adpcmFormat.wSamplesPerBlock = header->wSamplesPerBlock;
    adpcmFormat.wNumCoef = header->wNumCoef;
    if (!zolMsAdpcmLayoutFits(*header)) return -1;

    for (unsigned int pair = 0; pair < standardPairs; ++pair) {
        adpcmFormat.aCoef[pair][0] = header->aCoef[pair][0];
        adpcmFormat.aCoef[pair][1] = header->aCoef[pair][1];
    }
    return 0;
}

int zolSound::decode_MSADPCM(unsigned char** data, unsigned int* length, bool freeSource) {
    const unsigned int channels = adpcmFormat.nChannels;
    const unsigned int samplesPerBlock = adpcmFormat.wSamplesPerBlock;
    const unsigned int blockAlign = adpcmFormat.nBlockAlign;
    unsigned char* const input = *data;
    const uint32_t blocks = *length / blockAlign; // a trailing partial block is dropped
    const uint64_t outputBytes = static_cast<uint64_t>(blocks) * samplesPerBlock * channels * 2;
    *data = nullptr;
    if (outputBytes > UINT32_MAX) return -1;
    // A sound of 0 frames still needs data to count as loaded.
    unsigned char* const output = static_cast<unsigned char*>(malloc(outputBytes ? outputBytes : 1));
    if (!output) return -1;

    struct_decodestate_MSADPCM* states[2] = {&adpcmState[0], channels == 2 ? &adpcmState[1] : &adpcmState[0]};
    unsigned char* out = output;
    for (uint32_t block = 0; block < blocks; ++block) {
        // Each block starts at its multiple of nBlockAlign, so spare bytes at a block's end
        // are never taken for the next block's header.
        if (!decodeBlock(adpcmFormat, input + static_cast<size_t>(block) * blockAlign, states, out)) {
            free(output);
            return -1;
        }
    }

    if (freeSource) free(input);
    *data = output;
    *length = static_cast<unsigned int>(outputBytes);
    return 0;
}

int zolSound::nibble_MSADPCM(struct_decodestate_MSADPCM* state, unsigned char code, short* coef) {
    return decodeNibble(state, code, coef[0], coef[1]);
}

#include "asset/codec/zolDownmix.hpp"

#include <math.h>

namespace {

enum Speaker { FL, FR, FC, LFE, SL, SR, BC };

// Where each channel of a 3- to 8-channel file plays; surround and back pairs count as one side.
const Speaker vorbisLayouts[6][8] = {
    {FL, FC, FR},
    {FL, FR, SL, SR},
    {FL, FC, FR, SL, SR},
    {FL, FC, FR, SL, SR, LFE},
    {FL, FC, FR, SL, SR, BC, LFE},
    {FL, FC, FR, SL, SR, SL, SR, LFE},
};
const Speaker waveLayouts[6][8] = {
    {FL, FR, FC},
    {FL, FR, SL, SR},
    {FL, FR, FC, SL, SR},
    {FL, FR, FC, LFE, SL, SR},
    {FL, FR, FC, LFE, BC, SL, SR},
    {FL, FR, FC, LFE, SL, SR, SL, SR},
};

const float minus3dB = 0.70710678f;

} // namespace

bool zolStereoMixFor(zolChannelOrder order, unsigned int channels, zolStereoMix* mix) {
    if (channels < 3 || channels > zolMostDownmixChannels || order == zolChannelOrder::unknown) return false;
    const Speaker* layout = (order == zolChannelOrder::vorbis ? vorbisLayouts : waveLayouts)[channels - 3];
    *mix = zolStereoMix();
    mix->channels = channels;
    float sum = 0;
    for (unsigned int c = 0; c < channels; ++c) {
        float left = 0, right = 0;
        switch (layout[c]) {
        case FL: left = 1; break;
        case FR: right = 1; break;
        case FC: left = right = minus3dB; break;
        case SL: left = minus3dB; break;
        case SR: right = minus3dB; break;
        case BC: left = right = 0.5f; break;
        case LFE: break;
        }
        mix->left[c] = left;
        mix->right[c] = right;
        sum += left;
    }
    for (unsigned int c = 0; c < channels; ++c) {
        mix->left[c] /= sum;
        mix->right[c] /= sum;
    }
    return true;
}

void zolDownmixToStereo(const zolStereoMix& mix, const int16_t* in, unsigned int frames, int16_t* out) {
    for (unsigned int f = 0; f < frames; ++f) {
        const int16_t* frame = in + size_t(f) * mix.channels;
        float left = 0, right = 0;
        for (unsigned int c = 0; c < mix.channels; ++c) {
            left += mix.left[c] * frame[c];
            right += mix.right[c] * frame[c];
        }
        // The gains add up to 1, so the rounded sums stay within 16 bits.
        out[2 * size_t(f)] = static_cast<int16_t>(lrintf(left));
        out[2 * size_t(f) + 1] = static_cast<int16_t>(lrintf(right));
    }
}

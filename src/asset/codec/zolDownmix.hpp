// Files of more than two channels play as stereo: ITU-R BS.775 coefficients (centre and
// surrounds at -3 dB into their side, a back centre at -6 dB into both, LFE dropped), scaled
// so that each side's gains add up to 1 and a full-scale file cannot clip.
#ifndef ZOL_ASSET_DOWNMIX_HPP
#define ZOL_ASSET_DOWNMIX_HPP

#include <stdint.h>

#include "asset/codec/zolDecoder.hpp"

const unsigned int zolMostDownmixChannels = 8;

struct zolStereoMix {
    unsigned int channels = 0;
    float left[zolMostDownmixChannels] = {};
    float right[zolMostDownmixChannels] = {};
};

// The mix for 3 to 8 channels in the given order; false when no layout is known.
bool zolStereoMixFor(zolChannelOrder order, unsigned int channels, zolStereoMix* mix);

// frames frames of mix.channels samples each into frames stereo frames (out may be in).
void zolDownmixToStereo(const zolStereoMix& mix, const int16_t* in, unsigned int frames, int16_t* out);

#endif

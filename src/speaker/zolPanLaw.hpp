// The mixer's one pan law, for sounds and module tracks alike: at the centre both sides take
// the gain; anywhere else the two share twice the gain, the right side's part growing with the
// pan (0 left, 255 right), so a side reaches at most 2 x gain.
#ifndef ZOL_SPEAKER_PAN_LAW_HPP
#define ZOL_SPEAKER_PAN_LAW_HPP

#include <stdint.h>

struct zolPanGains {
    int32_t left;
    int32_t right;
};

inline zolPanGains zolPanSplit(int32_t gain, int32_t pan) {
    if (pan == 128) return {gain, gain};
    const int32_t right = (2 * gain * pan) >> 8;
    return {2 * gain - right, right};
}

#endif

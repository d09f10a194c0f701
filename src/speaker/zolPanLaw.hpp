// The mixer's pan laws. The linear law, for sounds and module tracks alike: at the centre both
// sides take the gain; anywhere else the two share twice the gain, the right side's part growing
// with the pan (0 left, 255 right), so a side reaches at most 2 x gain. The constant-power law
// (ZOL_PAN_CONSTANT_POWER, and every positioned voice) takes its gains from one table.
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

// The constant-power law in integers, so that every kernel set and the plain frame loop agree:
// entry k is round(16384 x sqrt(2) x cos(k/256 x pi/2)); the left side takes entry k and the
// right side entry 256 - k. Entry 128 is 16384 (unity), entry 256 is 0 (silence).
inline constexpr int16_t zolConstantPowerTable[257] = {
    23170, 23170, 23169, 23167, 23163, 23160, 23155, 23149, 23143, 23135, 23127, 23118, 23108, 23097, 23085, 23072,
    23059, 23045, 23029, 23013, 22996, 22978, 22960, 22940, 22920, 22898, 22876, 22853, 22829, 22805, 22779, 22753,
    22725, 22697, 22668, 22638, 22607, 22576, 22543, 22510, 22476, 22441, 22405, 22369, 22331, 22293, 22254, 22214,
    22173, 22131, 22089, 22045, 22001, 21956, 21910, 21864, 21816, 21768, 21719, 21669, 21618, 21566, 21514, 21461,
    21407, 21352, 21296, 21240, 21183, 21125, 21066, 21006, 20946, 20885, 20823, 20760, 20696, 20632, 20567, 20501,
    20435, 20367, 20299, 20230, 20160, 20090, 20019, 19947, 19874, 19801, 19726, 19651, 19576, 19499, 19422, 19344,
    19266, 19186, 19106, 19025, 18944, 18862, 18779, 18695, 18611, 18526, 18440, 18353, 18266, 18179, 18090, 18001,
    17911, 17820, 17729, 17637, 17545, 17452, 17358, 17263, 17168, 17072, 16976, 16879, 16781, 16683, 16584, 16484,
    16384, 16283, 16182, 16080, 15977, 15874, 15770, 15665, 15560, 15455, 15348, 15242, 15134, 15026, 14918, 14809,
    14699, 14589, 14478, 14367, 14255, 14143, 14030, 13917, 13803, 13688, 13573, 13458, 13342, 13225, 13108, 12991,
    12873, 12754, 12635, 12516, 12396, 12276, 12155, 12034, 11912, 11790, 11667, 11544, 11421, 11297, 11172, 11048,
    10922, 10797, 10671, 10545, 10418, 10291, 10163, 10035, 9907, 9778, 9649, 9519, 9390, 9259, 9129, 8998,
    8867, 8735, 8604, 8471, 8339, 8206, 8073, 7940, 7806, 7672, 7538, 7403, 7268, 7133, 6998, 6862,
    6726, 6590, 6453, 6317, 6180, 6043, 5905, 5768, 5630, 5492, 5354, 5215, 5077, 4938, 4799, 4660,
    4520, 4381, 4241, 4101, 3961, 3821, 3681, 3540, 3400, 3259, 3118, 2977, 2836, 2695, 2554, 2413,
    2271, 2130, 1988, 1846, 1705, 1563, 1421, 1279, 1137, 995, 853, 711, 569, 426, 284, 142,
    0,
};

// A plain voice's pan 0..255 as a table index: 128 is the centre, and 255 the right side alone.
inline int32_t zolConstantPowerIndex(int32_t pan) { return pan >= 255 ? 256 : pan; }

// Integer weights of gain under the constant-power law, rounded to nearest: at the centre
// exactly gain on each side, as under the linear law.
inline zolPanGains zolPanSplitConstantPower(int32_t gain, int32_t pan) {
    const int32_t k = zolConstantPowerIndex(pan);
    return {(gain * zolConstantPowerTable[k] + 8192) >> 14, (gain * zolConstantPowerTable[256 - k] + 8192) >> 14};
}

// A side's Q14 gain at a pan position between 0 (the left side alone) and 65536 (the right side
// alone), read between two table entries (Q8 weight); the other side's is at 65536 - position.
inline int32_t zolConstantPowerSide(uint32_t position) {
    const uint32_t k = position >> 8;
    if (k >= 256) return zolConstantPowerTable[256];
    const int32_t weight = static_cast<int32_t>(position & 0xFF);
    const int32_t a = zolConstantPowerTable[k];
    return a + (((zolConstantPowerTable[k + 1] - a) * weight) >> 8);
}

#endif

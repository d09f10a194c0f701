// The mixer's pan laws. The linear law, for sounds and MOD and S3M tracks: at the centre both
// sides take the gain; anywhere else the two share twice the gain, the right side's part growing
// with the pan (0 left, 255 right), so a side reaches at most 2 x gain. The constant-power law
// (ZOL_PAN_CONSTANT_POWER, and every positioned voice) and FastTracker 2's square-root law (XM
// tracks) take their gains from a table each.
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

// FastTracker 2's square-root law for an XM's tracks: entry k is round(16384 x sqrt(k / 128)),
// the left side takes entry 256 - pan and the right side entry pan (0..255), so no pan silences
// the left side. Entry 128 is 16384: the centre takes exactly gain on each side, as under the
// linear law; a side reaches at most sqrt(2) x gain.
inline constexpr int16_t zolSquareRootPanTable[257] = {
    0, 1448, 2048, 2508, 2896, 3238, 3547, 3831, 4096, 4344, 4579, 4803, 5017, 5221, 5418, 5609,
    5793, 5971, 6144, 6312, 6476, 6636, 6792, 6945, 7094, 7241, 7384, 7525, 7663, 7799, 7932, 8063,
    8192, 8319, 8444, 8567, 8689, 8809, 8927, 9044, 9159, 9273, 9385, 9496, 9606, 9715, 9822, 9928,
    10033, 10137, 10240, 10342, 10443, 10543, 10642, 10740, 10837, 10933, 11029, 11123, 11217, 11310, 11403, 11494,
    11585, 11675, 11765, 11854, 11942, 12029, 12116, 12202, 12288, 12373, 12457, 12541, 12625, 12708, 12790, 12871,
    12953, 13033, 13114, 13193, 13273, 13351, 13430, 13507, 13585, 13662, 13738, 13815, 13890, 13965, 14040, 14115,
    14189, 14263, 14336, 14409, 14482, 14554, 14626, 14697, 14768, 14839, 14910, 14980, 15050, 15119, 15188, 15257,
    15326, 15394, 15462, 15530, 15597, 15664, 15731, 15798, 15864, 15930, 15995, 16061, 16126, 16191, 16255, 16320,
    16384, 16448, 16512, 16575, 16638, 16701, 16764, 16826, 16888, 16950, 17012, 17073, 17135, 17196, 17257, 17317,
    17378, 17438, 17498, 17558, 17618, 17677, 17736, 17795, 17854, 17913, 17971, 18029, 18087, 18145, 18203, 18261,
    18318, 18375, 18432, 18489, 18545, 18602, 18658, 18714, 18770, 18826, 18882, 18937, 18992, 19048, 19102, 19157,
    19212, 19266, 19321, 19375, 19429, 19483, 19537, 19590, 19644, 19697, 19750, 19803, 19856, 19909, 19961, 20014,
    20066, 20118, 20170, 20222, 20274, 20326, 20377, 20429, 20480, 20531, 20582, 20633, 20684, 20734, 20785, 20835,
    20886, 20936, 20986, 21036, 21085, 21135, 21185, 21234, 21283, 21333, 21382, 21431, 21480, 21528, 21577, 21626,
    21674, 21722, 21771, 21819, 21867, 21915, 21962, 22010, 22058, 22105, 22153, 22200, 22247, 22294, 22341, 22388,
    22435, 22481, 22528, 22574, 22621, 22667, 22713, 22760, 22806, 22851, 22897, 22943, 22989, 23034, 23080, 23125,
    23170,
};

inline zolPanGains zolPanSplitSquareRoot(int32_t gain, int32_t pan) {
    return {(gain * zolSquareRootPanTable[256 - pan] + 8192) >> 14, (gain * zolSquareRootPanTable[pan] + 8192) >> 14};
}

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

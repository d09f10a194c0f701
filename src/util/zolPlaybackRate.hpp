// Speed and frequency of a playback, one from the other: speed 128 plays at the natural rate
// of the data.
#ifndef ZOL_PLAYBACK_RATE_HPP
#define ZOL_PLAYBACK_RATE_HPP

#include <stdint.h>

// The speed that plays data of the natural rate at hz. Without a natural rate (nothing bound
// or loaded yet) there is nothing to relate to, and the speed reads 0.
inline uint32_t zolSpeedOfFrequency(uint32_t hz, uint32_t naturalRate) {
    if (naturalRate == 0) return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(hz) << 16) / naturalRate) >> 9;
}

// The frequency that a speed plays data of the natural rate at. speed x 512 is a 32-bit value
// and wraps for speeds past 2^23, as it always has.
inline uint32_t zolFrequencyOfSpeed(uint32_t speed, uint32_t naturalRate) {
    const uint32_t scaled = speed * 512u;
    return static_cast<uint32_t>((static_cast<uint64_t>(scaled) * naturalRate) >> 16);
}

// An asset's playback defaults: a frequency with the speed it gives, or a speed with its frequency.
inline void zolSetFrequency(uint32_t hz, uint32_t naturalRate, unsigned int& frequency, unsigned int& speed) {
    frequency = hz;
    speed = zolSpeedOfFrequency(hz, naturalRate);
}

inline void zolSetSpeed(uint32_t s, uint32_t naturalRate, unsigned int& frequency, unsigned int& speed) {
    speed = s;
    frequency = zolFrequencyOfSpeed(s, naturalRate);
}

#endif

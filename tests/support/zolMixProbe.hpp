// Reading a speaker's results in tests: its queued events, and mono 16-bit output of voices
// that play the sample 16384, where each output frame reads as the sum of their gains.
#ifndef ZOL_MIX_PROBE_HPP
#define ZOL_MIX_PROBE_HPP

#include <stdint.h>

#include <vector>

#include "zolRecordingDriver.hpp"

// The sample whose output at gain g is g x 128.
constexpr int zolProbeSample = 16384;

inline std::vector<zolEvent> zolDrainEvents(zolSpeaker& speaker) {
    std::vector<zolEvent> list;
    zolEvent e;
    while (speaker.nextEvent(e)) list.push_back(e);
    return list;
}

inline std::vector<int> zolMixGains(zolRecordingDriver& driver, unsigned int frames) {
    const std::vector<unsigned char> bytes = driver.pull(static_cast<int>(2 * frames));
    std::vector<int> gains;
    for (unsigned int i = 0; i < frames; ++i)
        gains.push_back(static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)) / 128);
    return gains;
}

#endif

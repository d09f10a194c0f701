// A module's pass against `openmpt123 --info NAME` (libopenmpt 0.6): the duration of one pass,
// in ms, and the song's first tempo, whose tick is the bound (openmpt123 rounds its own way).
#ifndef ZOL_TESTS_TRACKER_PASS_LENGTH_HPP
#define ZOL_TESTS_TRACKER_PASS_LENGTH_HPP

#include <gtest/gtest.h>

#include <string>

#include "zol.hpp"

struct TrackerPass {
    const char* name;
    unsigned int milliseconds, tempo;
};

// Each module of passes, loaded from folder, lasts as long as openmpt123 says, within a tick.
template <size_t N>
void expectPassesLastAsOpenmptPlaysThem(const std::string& folder, const TrackerPass (&passes)[N]) {
    const unsigned int rate = 44100;
    for (const TrackerPass& p : passes) {
        SCOPED_TRACE(p.name);
        zolMusic music;
        ASSERT_EQ(music.load((folder + p.name).c_str(), 0), ZOL_OK);
        const double seconds = static_cast<double>(music.duration(rate)) / rate;
        EXPECT_NEAR(seconds * 1000, p.milliseconds, 2500.0 / p.tempo);
    }
}

#endif

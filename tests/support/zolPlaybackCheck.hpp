// Checks that a speaker's tapped output holds the tone's mix, whole and in order.
#ifndef ZOL_PLAYBACK_CHECK_HPP
#define ZOL_PLAYBACK_CHECK_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "zol.hpp"
#include "zolTestSound.hpp"

typedef std::vector<std::vector<unsigned char>> zolBlocks;

inline bool zolIsSilent(const std::vector<unsigned char>& block, unsigned char silence) {
    return std::all_of(block.begin(), block.end(), [&](unsigned char b) { return b == silence; });
}

// Waits, within a generous limit, for every started sound to end.
inline bool zolWaitForSoundsToEnd(zolSpeaker& speaker) {
    for (int i = 0; i < 1000 && speaker.playingChannelSounds() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return speaker.playingChannelSounds() == 0;
}

// The mixed blocks are silence, then exactly the offline render of the tone.
inline void zolExpectToneIn(const zolBlocks& mixed, const zolBlocks& expected, unsigned char silence) {
    ASSERT_FALSE(expected.empty());
    const auto start = std::find_if(mixed.begin(), mixed.end(),
                                    [&](const std::vector<unsigned char>& b) { return !zolIsSilent(b, silence); });
    ASSERT_NE(start, mixed.end()) << "the tone never reached the output";
    ASSERT_GE(static_cast<size_t>(mixed.end() - start), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(start[n], expected[n]) << "block " << n << " of the tone";
}

#endif

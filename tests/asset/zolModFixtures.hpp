// The committed MOD fixtures and the specs that made them (see fixtures/music/README.md).
#ifndef ZOL_TEST_MOD_FIXTURES_HPP
#define ZOL_TEST_MOD_FIXTURES_HPP

#include <vector>

#include "zolModBuilder.hpp"

struct ModFixture {
    const char* file;
    ModSpec spec;
};

inline ModSpec fixtureSpec(const char* signature, unsigned int tracks, std::vector<unsigned int> orders,
                           std::vector<ModSample> samples) {
    ModSpec spec;
    spec.signature = signature;
    spec.tracks = tracks;
    spec.songLength = static_cast<unsigned int>(orders.size());
    spec.orders = orders;
    spec.samples = samples;
    return spec;
}

// Loop lengths 0, 1 and 2 words; empty records between filled ones; song lengths 1 to 5.
inline std::vector<ModFixture> modFixtures() {
    const ModSample noLoop{200, 0, 64, 0, 0};
    const ModSample loopOneWord{100, 0, 48, 0, 1};
    const ModSample loopTwoWords{64, 0, 32, 10, 2};
    const ModSample empty{0, 0, 0, 0, 0};
    return {
        {"mk_one_order.mod", fixtureSpec("M.K.", 4, {0}, {noLoop})},
        {"mk_three_orders.mod", fixtureSpec("M.K.", 4, {0, 2, 1}, {loopOneWord, empty, loopTwoWords})},
        {"6chn_two_orders.mod", fixtureSpec("6CHN", 6, {1, 0}, {empty, noLoop, loopTwoWords})},
        {"8chn_five_orders.mod", fixtureSpec("8CHN", 8, {0, 1, 3, 1, 0}, {noLoop, loopOneWord})},
        {"16ch_two_orders.mod", fixtureSpec("16CH", 16, {0, 1}, {loopTwoWords, empty, empty, noLoop})},
        {"32ch_one_order.mod", fixtureSpec("32CH", 32, {0}, {noLoop, loopTwoWords})},
    };
}

#endif

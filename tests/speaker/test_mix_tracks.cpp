// The module track loops of every kernel set against the plain frame loop, on random runs:
// any step, fraction, length and data end; pairs of tracks against their two runs one after
// the other.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "speaker/zolMixKernels.hpp"

namespace {
class TrackKernels : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        for (signed char& b : data) b = static_cast<signed char>(random());
    }
    void TearDown() override { zolSelectMixKernels(zolMixLevels - 1); }

    // A run of count frames whose data ends just past its last frame read, or further on,
    // with nothing readable past the end.
    zolMixTrackRun randomRun(unsigned int count) {
        zolMixTrackRun run;
        run.count = count;
        // Steps below one frame, near the fast path's limit of two, and far above it.
        const uint32_t steps[] = {static_cast<uint32_t>(random() % 65536), static_cast<uint32_t>((2u << 16) - 1 - random() % 64),
                                  static_cast<uint32_t>(random() % (12u << 16))};
        run.step = steps[random() % 3];
        run.fraction = random() % 65536;
        const uint32_t reach = static_cast<uint32_t>((run.fraction + static_cast<uint64_t>(run.count - 1) * run.step) >> 16);
        run.available = reach + 1 + (random() % 2 ? 0 : random() % 32);
        EXPECT_LE(run.available, data.size());
        run.data = data.data() + data.size() - run.available;
        return run;
    }
    int32_t randomGain() { return static_cast<int32_t>(random() % 129); }

    std::mt19937 random{7};
    std::vector<signed char> data = std::vector<signed char>(4096);
};

TEST_P(TrackKernels, PickTheFramesOfThePlainLoop) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    const zolMixKernels& kernels = zolMixKernelsInUse();
    zolSelectMixKernels(0);
    const zolMixKernels& plain = zolMixKernelsInUse();
    for (int round = 0; round < 4000; ++round) {
        const zolMixTrackRun run = randomRun(1 + random() % 256);
        const int32_t gainLeft = randomGain(), gainRight = randomGain();
        for (const int stereo : {0, 1}) {
            std::vector<int32_t> left(run.count, 5), right(run.count, -5), plainLeft(left), plainRight(right);
            kernels.track[stereo](run, gainLeft, gainRight, left.data(), right.data());
            plain.track[stereo](run, gainLeft, gainRight, plainLeft.data(), plainRight.data());
            ASSERT_EQ(plainLeft, left) << "round " << round << " step " << run.step;
            ASSERT_EQ(plainRight, right) << "round " << round << " step " << run.step;
        }
    }
}

TEST_P(TrackKernels, PairsAddWhatTheirTwoRunsAdd) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    const zolMixKernels& kernels = zolMixKernelsInUse();
    zolSelectMixKernels(0);
    const zolMixKernels& plain = zolMixKernelsInUse();
    for (int round = 0; round < 4000; ++round) {
        const unsigned int count = 1 + random() % 256;
        const zolMixTrackRun a = randomRun(count), b = randomRun(count);
        zolTrackPairGains gains;
        for (int t = 0; t < 2; ++t) {
            gains.left[t] = randomGain();
            gains.right[t] = randomGain();
        }
        for (const int stereo : {0, 1}) {
            std::vector<int32_t> left(count, 5), right(count, -5), plainLeft(left), plainRight(right);
            kernels.trackPair[stereo](a, b, gains, left.data(), right.data());
            plain.track[stereo](a, gains.left[0], gains.right[0], plainLeft.data(), plainRight.data());
            plain.track[stereo](b, gains.left[1], gains.right[1], plainLeft.data(), plainRight.data());
            ASSERT_EQ(plainLeft, left) << "round " << round << " steps " << a.step << ", " << b.step;
            ASSERT_EQ(plainRight, right) << "round " << round << " steps " << a.step << ", " << b.step;
        }
    }
}

std::string levelName(const ::testing::TestParamInfo<int>& info) { return zolMixLevelNames[info.param]; }

INSTANTIATE_TEST_SUITE_P(Mixer, TrackKernels, ::testing::Range(0, static_cast<int>(zolMixLevels)), levelName);
} // namespace

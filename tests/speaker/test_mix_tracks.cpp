// The module track loops of every kernel set against the plain frame loop, on random runs:
// any step, fraction, length and data end.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "speaker/zolMixKernels.hpp"

namespace {
class TrackKernels : public ::testing::TestWithParam<int> {
protected:
    void TearDown() override { zolSelectMixKernels(zolMixLevels - 1); }
};

TEST_P(TrackKernels, PickTheFramesOfThePlainLoop) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    const zolMixKernels& kernels = zolMixKernelsInUse();
    zolSelectMixKernels(0);
    const zolMixKernels& plain = zolMixKernelsInUse();
    std::mt19937 random(7);
    std::vector<signed char> data(4096);
    for (signed char& b : data) b = static_cast<signed char>(random());
    for (int round = 0; round < 4000; ++round) {
        zolMixTrackRun run;
        run.count = 1 + random() % 256;
        // Steps below one frame, near the fast path's limit of two, and far above it.
        const uint32_t steps[] = {static_cast<uint32_t>(random() % 65536), static_cast<uint32_t>((2u << 16) - 1 - random() % 64),
                                  static_cast<uint32_t>(random() % (12u << 16))};
        run.step = steps[random() % 3];
        run.fraction = random() % 65536;
        const uint32_t reach = static_cast<uint32_t>((run.fraction + static_cast<uint64_t>(run.count - 1) * run.step) >> 16);
        // The data ends just past the last frame read, or further on.
        run.available = reach + 1 + (random() % 2 ? 0 : random() % 32);
        ASSERT_LE(run.available, data.size());
        run.data = data.data() + data.size() - run.available; // nothing readable past the end
        const int32_t gainLeft = static_cast<int32_t>(random() % 129), gainRight = static_cast<int32_t>(random() % 129);
        for (const int stereo : {0, 1}) {
            std::vector<int32_t> left(run.count, 5), right(run.count, -5), plainLeft(left), plainRight(right);
            kernels.track[stereo](run, gainLeft, gainRight, left.data(), right.data());
            plain.track[stereo](run, gainLeft, gainRight, plainLeft.data(), plainRight.data());
            ASSERT_EQ(plainLeft, left) << "round " << round << " step " << run.step;
            ASSERT_EQ(plainRight, right) << "round " << round << " step " << run.step;
        }
    }
}

std::string levelName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Generic", "Sse2", "Avx2", "Neon"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Mixer, TrackKernels, ::testing::Values(0, 1, 2, 3), levelName);
} // namespace

// The master limiter: never beyond full scale, transparent below it but for its delay, a
// gain that glides down and recovers smoothly, and eight full-scale voices without a clip.
#include <gtest/gtest.h>

#include <math.h>

#include <random>

#include "speaker/zolLimiter.hpp"
#include "zolBusScene.hpp"

namespace {
constexpr int32_t ceiling = 32767 << 7;
} // namespace

TEST(Limiter, LooksAheadAtMostTwoMilliseconds) {
    for (unsigned int rate : {1u, 8000u, 11025u, 22050u, 44100u, 48000u, 96000u, 192000u}) {
        zolLimiter limiter;
        ASSERT_TRUE(limiter.allocate(rate));
        EXPECT_LE(limiter.latency() * 1000.0 / rate, 2.0) << rate;
        if (rate >= 8000) {
            EXPECT_GE(limiter.latency() * 1000.0 / rate, 0.6) << rate;
        }
    }
}

TEST(Limiter, NoSampleGoesBeyondTheCeilingWhateverComesIn) {
    // Bursts of random sums up to the widest 64-bit ones, between quiet stretches and silence.
    std::mt19937 rng(7);
    zolLimiter limiter;
    ASSERT_TRUE(limiter.allocate(48000));
    std::vector<int64_t> left(256), right(256);
    std::vector<int32_t> outLeft(256), outRight(256);
    const int64_t scales[] = {0, ceiling / 4, ceiling, 8ll * ceiling, 1ll << 40};
    for (int block = 0; block < 2000; ++block) {
        const int64_t scale = scales[rng() % 5];
        std::uniform_int_distribution<int64_t> sample(-scale, scale);
        for (unsigned int i = 0; i < 256; ++i) {
            left[i] = sample(rng);
            right[i] = rng() % 7 == 0 ? -scale : sample(rng);
        }
        limiter.process(left.data(), right.data(), outLeft.data(), outRight.data(), 256, true, ceiling);
        for (unsigned int i = 0; i < 256; ++i) {
            ASSERT_LE(abs(outLeft[i]), ceiling) << block << " " << i;
            ASSERT_LE(abs(outRight[i]), ceiling) << block << " " << i;
        }
    }
}

TEST(Limiter, BelowTheCeilingItOnlyDelays) {
    zolLimiter limiter;
    ASSERT_TRUE(limiter.allocate(44100));
    std::vector<int32_t> in(4096), out(4096);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int32_t>(ceiling * sin(i * 0.05));
    limiter.process(in.data(), in.data(), out.data(), nullptr, 4096, false, ceiling);
    const unsigned int lag = limiter.latency();
    for (unsigned int i = 0; i < lag; ++i) ASSERT_EQ(0, out[i]);
    for (size_t i = lag; i < out.size(); ++i) ASSERT_EQ(in[i - lag], out[i]) << i;
}

TEST(Limiter, TheGainGlidesDownBeforeALoudStretchAndRecoversSmoothly) {
    // Steady input at half the ceiling with a stretch at four times it: the gain (output over
    // the delayed input) falls linearly over the look-ahead, holds 1/4, then recovers at the
    // release's pace without a step.
    const unsigned int rate = 48000;
    zolLimiter limiter;
    ASSERT_TRUE(limiter.allocate(rate));
    const unsigned int window = zolLimiter::windowFrames(rate);
    std::vector<int32_t> in(rate, ceiling / 2), out(rate);
    for (unsigned int i = 4800; i < 9600; ++i) in[i] = 4 * ceiling;
    limiter.process(in.data(), in.data(), out.data(), nullptr, rate, false, ceiling);
    const unsigned int lag = limiter.latency();
    double last = 1.0, lowest = 1.0;
    for (unsigned int i = lag; i < rate; ++i) {
        const double gain = static_cast<double>(out[i]) / in[i - lag];
        ASSERT_LE(out[i], ceiling);
        ASSERT_LE(fabs(gain - last), 0.75 / window + 1e-6) << i; // down 3/4 over the window at most
        if (i - lag >= 9600) {
            ASSERT_GE(gain, last - 1e-6) << i; // recovering only
        }
        lowest = gain < lowest ? gain : lowest;
        last = gain;
    }
    EXPECT_NEAR(0.25, lowest, 1e-6);
    // 50 ms after the loud stretch about 1 - 1/e of the way back, after 300 ms all of it.
    const auto gainAt = [&](unsigned int frame) { return static_cast<double>(out[frame + lag]) / in[frame]; };
    EXPECT_NEAR(1.0 - 0.75 / exp(1.0), gainAt(9600 + rate / 20), 0.03);
    EXPECT_GT(gainAt(9600 + rate * 3 / 10), 0.99);
}

TEST(Limiter, EightFullScaleVoicesClipOnlyWithoutIt) {
    // Eight loud tones in step: 8 x full scale at their peaks. Off, the clamp flattens them as
    // it always did; on, each peak touches full scale for one sample at most, never held there.
    const unsigned int rate = 48000;
    std::vector<int16_t> tone(rate / 10);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(lround(32767 * sin(i * 2 * 3.14159265358979 * 300 / rate)));
    for (bool on : {false, true}) {
        zolBusScene scene(0, rate, true, 8);
        scene.speaker.limiter(on);
        EXPECT_EQ(on, scene.speaker.limiter());
        for (unsigned int v = 0; v < 8; ++v) {
            zolSound& sound = scene.sound(tone, rate);
            sound.volume(64);
            scene.play(sound, true, v % 2 ? 0 : 255);
        }
        const std::vector<int16_t> out = scene.render(rate / 2);
        unsigned int atRail = 0, longestRun = 0, run = 0, peak = 0;
        for (int16_t v : out) {
            const bool rail = v == 32767 || v <= -32767;
            atRail += rail;
            run = rail ? run + 1 : 0;
            longestRun = run > longestRun ? run : longestRun;
            peak = static_cast<unsigned int>(abs(v)) > peak ? static_cast<unsigned int>(abs(v)) : peak;
        }
        if (!on) {
            EXPECT_GT(atRail, out.size() / 4);
            continue;
        }
        EXPECT_LE(longestRun, 1u);
        EXPECT_GT(peak, 32000u);
    }
}

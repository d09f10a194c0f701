// The demo renders its whole scene: every effect is heard, at its time, and the hum fades out.
#include <gtest/gtest.h>
#include <stdint.h>
#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Loudest sample of both channels over [fromMs, toMs) of 16-bit stereo 44100 Hz data at 44.
int peak(const std::vector<unsigned char>& file, unsigned fromMs, unsigned toMs) {
    int loudest = 0;
    for (size_t frame = fromMs * 441 / 10; frame < toMs * 441 / 10; ++frame)
        for (size_t side = 0; side < 2; ++side) {
            const size_t at = 44 + 4 * frame + 2 * side;
            if (at + 1 >= file.size()) return loudest;
            const int value = static_cast<int16_t>(file[at] | (file[at + 1] << 8));
            loudest = std::max(loudest, std::abs(value));
        }
    return loudest;
}

// Runs the command before + a file name + after, which writes a WAVE file there, and reads it.
std::vector<unsigned char> rendered(const std::string& before, const std::string& after) {
    const std::string out = ::testing::TempDir() + "zol_demo_" + std::to_string(getpid()) + ".wav";
    const std::string line = before + out + after + " > /dev/null";
    EXPECT_EQ(system(line.c_str()), 0) << line;
    std::ifstream in(out, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    remove(out.c_str());
    return file;
}

// The root mean square of one side (0 left, 1 right) over [fromMs, toMs), as peak reads it.
double level(const std::vector<unsigned char>& file, unsigned fromMs, unsigned toMs, size_t side) {
    double sum = 0;
    size_t count = 0;
    for (size_t frame = fromMs * 441 / 10; frame < toMs * 441 / 10 && 44 + 4 * frame + 3 < file.size(); ++frame) {
        const size_t at = 44 + 4 * frame + 2 * side;
        const double value = static_cast<int16_t>(file[at] | (file[at + 1] << 8));
        sum += value * value;
        ++count;
    }
    return count ? sqrt(sum / count) : 0;
}

TEST(Demo, RendersTheSceneIntoAWaveFile) {
    const std::vector<unsigned char> file = rendered(std::string(ZOL_DEMO_PATH) + " --out ", std::string(" ") + ZOL_SOUNDS_DIR);

    ASSERT_EQ(file.size(), 44u + 4u * 44100u * 44u / 10u) << "4.4 s of 16-bit stereo";
    const int hum = peak(file, 0, 280);
    EXPECT_GT(hum, 1000) << "the hum starts at once";
    EXPECT_GT(peak(file, 320, 600), hum + 2000) << "the zap at 0.3 s";
    EXPECT_GT(peak(file, 920, 1300), hum + 2000) << "the noise burst at 0.9 s";
    EXPECT_GT(peak(file, 1720, 2500), hum + 2000) << "the chord at 1.7 s";
    EXPECT_LT(peak(file, 3900, 4000), hum * 2 / 3) << "the hum fades";
    EXPECT_LT(peak(file, 4360, 4400), hum / 8) << "and is nearly gone at the end";
}

TEST(Demo, TheReverbExampleMovesItsSourceAndRingsOn) {
    const std::vector<unsigned char> file =
        rendered(std::string(ZOL_REVERB_EXAMPLE_PATH) + " ", std::string(" ") + ZOL_SOUNDS_DIR);
    ASSERT_EQ(file.size(), 44u + 4u * 44100u * 10u) << "10 s of 16-bit stereo";
    // The source circles the listener from the front: on the right at 1 s, on the left at 3 s,
    // on the right again at 5 s.
    EXPECT_GT(level(file, 800, 1200, 1), 1.5 * level(file, 800, 1200, 0));
    EXPECT_GT(level(file, 2800, 3200, 0), 1.5 * level(file, 2800, 3200, 1));
    EXPECT_GT(level(file, 4800, 5200, 1), 1.5 * level(file, 4800, 5200, 0));
    // After the source stops at 8 s the tail rings on and dies away.
    const int tail = peak(file, 8100, 8400);
    EXPECT_GT(tail, 200);
    EXPECT_LT(peak(file, 9700, 10000) * 30, tail);
}

} // namespace

// The ALSA path bit for bit: "default" is made ALSA's file plugin, so every byte that
// ALSA takes lands in a file, which must hold exactly what was mixed, in order.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "zol.hpp"
#include "zolBlockLog.hpp"
#include "zolPlaybackCheck.hpp"
#include "zolTapDriver.hpp"
#include "zolTestAccess.hpp"
#include "zolTestSound.hpp"

namespace {

const char* const stockConfig = "/usr/share/alsa/alsa.conf";

class AlsaCapture : public testing::Test {
protected:
    void SetUp() override {
        if (access(stockConfig, R_OK) != 0) GTEST_SKIP() << "no stock ALSA configuration";
        char pattern[] = "/tmp/zol-alsa-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        capture = folder + "/capture.raw";
        config = folder + "/asoundrc";
    }
    void TearDown() override {
        if (folder.empty()) return;
        remove(capture.c_str());
        remove(config.c_str());
        rmdir(folder.c_str());
    }

    // ALSA reads its configuration at its first use in the process. A running sound server
    // would be the default device, and ALSA's pulse plug-in would make itself ALSA's default:
    // the server is hidden from this process.
    void useDefault(const std::string& definition) {
        std::ofstream(config) << "pcm.!default " << definition << "\n";
        setenv("ALSA_CONFIG_PATH", (std::string(stockConfig) + ":" + config).c_str(), 1);
        setenv("PULSE_SERVER", ("unix:" + folder + "/no-server").c_str(), 1);
    }
    void captureDefault() {
        useDefault("{ type file slave.pcm \"null\" format \"raw\" file \"" + capture + "\" }");
    }

    std::vector<unsigned char> captured() {
        std::ifstream in(capture, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder, capture, config;
};

const AudioSpec stereo16{22050, ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED, 2};

// The device gets the silent ring first, then every refilled block in the order filled;
// close may hand back the last queued ones before ALSA took them.
TEST_F(AlsaCapture, DeviceReceivesEveryBlockUnchanged) {
    captureDefault();
    zolBlockLog log;
    zolWinMM driver;
    ASSERT_EQ(driver.open(&stereo16, 3969, &zolBlockLog::callback, &log), 0);
    EXPECT_FALSE(driver.onNullDevice());
    const unsigned int count = zolTestAccess::bufferCount(driver);
    const unsigned int bytes = zolTestAccess::bufferBytes(driver);
    driver.resume();
    ASSERT_TRUE(log.waitFor(4 * count));
    ASSERT_EQ(driver.close(), 0);

    std::vector<unsigned char> expected(static_cast<size_t>(count) * bytes, 0);
    for (const zolBlockLog::Block& block : log.blocks)
        expected.insert(expected.end(), block.bytes.begin(), block.bytes.end());
    const std::vector<unsigned char> file = captured();
    ASSERT_GE(file.size(), (3u * count + count) * bytes) << "blocks that were refilled did not reach ALSA";
    ASSERT_LE(file.size(), expected.size());
    EXPECT_EQ(file.size() % bytes, 0u);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), expected.begin())) << "ALSA got other bytes than were mixed";
}

TEST_F(AlsaCapture, SpeakerMixReachesAlsaUnchanged) {
    captureDefault();
    zolTestTone tone(6000);
    zolWinMM device;
    zolTapDriver tap(device);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&tap, 22050, 16, true, 0, 4), 0);
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_TRUE(zolWaitForSoundsToEnd(speaker));
    // Once a whole ring more is mixed, ALSA has taken the tone's last block.
    const size_t count = zolTestAccess::bufferCount(device);
    ASSERT_TRUE(tap.waitFor(tap.blocks().size() + count + 1));
    speaker.close();

    const zolBlocks mixed = tap.blocks();
    const size_t bytes = zolTestAccess::bufferBytes(device);
    const zolBlocks expected = zolRenderTone(tone, 22050, 16, true, static_cast<int>(bytes));
    zolExpectToneIn(mixed, expected, 0);

    std::vector<unsigned char> written(count * bytes, 0);
    for (const auto& block : mixed) written.insert(written.end(), block.begin(), block.end());
    const std::vector<unsigned char> file = captured();
    ASSERT_GE(file.size(), written.size() - count * bytes) << "mixed blocks did not reach ALSA";
    ASSERT_LE(file.size(), written.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), written.begin())) << "ALSA got other bytes than were mixed";
}

// The idle pause drops what ALSA holds (silence) and prepares it again: a sound started while
// idle reaches ALSA whole, from its first frame, and the output stops again after it.
TEST_F(AlsaCapture, ASoundAfterTheIdlePauseReachesAlsaWhole) {
    captureDefault();
    zolTestTone tone(6000);
    zolWinMM device;
    zolSpeaker speaker;
    speaker.bufferLength(60);
    speaker.idleSuspend(30);
    ASSERT_EQ(speaker.open(&device, 22050, 16, true, 0, 4), 0);
    ASSERT_FALSE(device.onNullDevice());
    const auto waitUntilIdle = [&] {
        for (int i = 0; i < 500; ++i) {
            if (zolTestAccess::idle(device)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_TRUE(zolWaitForSoundsToEnd(speaker));
    ASSERT_TRUE(waitUntilIdle()) << "the output did not stop after the sound";
    speaker.close();

    const size_t frameBytes = 4;
    std::vector<unsigned char> expected;
    for (const auto& block : zolRenderTone(tone, 22050, 16, true, static_cast<int>(zolTestAccess::bufferBytes(device))))
        expected.insert(expected.end(), block.begin(), block.end());
    const std::vector<unsigned char> file = captured();
    const auto sounding = std::find_if(file.begin(), file.end(), [](unsigned char b) { return b != 0; });
    ASSERT_NE(sounding, file.end()) << "the sound never reached ALSA";
    const size_t start = static_cast<size_t>(sounding - file.begin()) / frameBytes * frameBytes;
    ASSERT_GE(file.size() - start, expected.size()) << "the sound was cut";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + static_cast<long>(start)));
}

// ALSA would print why it failed; the library writes nothing to stderr.
TEST_F(AlsaCapture, NamedDeviceThatCannotOpenIsRefusedQuietly) {
    captureDefault();
    zolBlockLog log;
    zolWinMM driver("hw:99,0");
    const std::string errors = folder + "/stderr.txt";
    fflush(stderr);
    const int saved = dup(2);
    FILE* sink = fopen(errors.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), 2);
    const int result = driver.open(&stereo16, 3969, &zolBlockLog::callback, &log);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(sink);
    EXPECT_EQ(result, -1);
    std::ifstream written(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()), "");
    remove(errors.c_str());
    EXPECT_EQ(driver.close(), -3);
    zolWinMM plugin("default");
    EXPECT_EQ(plugin.open(&stereo16, 3969, &zolBlockLog::callback, &log), 0);
    EXPECT_EQ(plugin.close(), 0);
}

// With no usable ALSA default the default device keeps time, so playback still runs.
TEST_F(AlsaCapture, DefaultFallsBackToTheNullDevice) {
    useDefault("{ type hw card 99 }");
    zolBlockLog log;
    zolWinMM named("default");
    EXPECT_EQ(named.open(&stereo16, 3969, &zolBlockLog::callback, &log), -1);
    zolWinMM driver;
    EXPECT_FALSE(driver.onNullDevice());
    ASSERT_EQ(driver.open(&stereo16, 3969, &zolBlockLog::callback, &log), 0);
    EXPECT_TRUE(driver.onNullDevice());
    driver.resume();
    EXPECT_TRUE(log.waitFor(3));
    EXPECT_EQ(driver.close(), 0);
    EXPECT_FALSE(driver.onNullDevice());
}

} // namespace

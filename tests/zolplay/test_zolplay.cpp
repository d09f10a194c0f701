// Runs the zolplay program and checks what it prints and the WAVE files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zol.hpp"

namespace {

struct Outcome {
    int status;
    std::string output; // stdout and stderr together
};

Outcome zolplay(const std::string& arguments) {
    const std::string command = std::string(ZOLPLAY_PATH) + " " + arguments + " 2>&1";
    Outcome run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string sound(const char* name) { return std::string(ZOL_SOUNDS_DIR) + "/" + name; }

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned le16(const std::vector<unsigned char>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t le32(const std::vector<unsigned char>& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// A canonical PCM file as zolplay writes it: fmt at 12, data at 36.
struct Wave {
    unsigned tag = 0, channels = 0, rate = 0, bits = 0;
    uint32_t riffSize = 0;
    std::vector<unsigned char> data;
    size_t frames() const { return channels && bits ? data.size() / (channels * bits / 8) : 0; }
    int16_t sample16(size_t i) const { return static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8)); }
};

Wave readWave(const std::string& path) {
    const std::vector<unsigned char> b = readFile(path);
    Wave wave;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || std::string(b.begin() + 36, b.begin() + 40) != "data")
        return wave;
    wave.riffSize = le32(b, 4);
    wave.tag = le16(b, 20);
    wave.channels = le16(b, 22);
    wave.rate = le32(b, 24);
    wave.bits = le16(b, 34);
    const uint32_t size = le32(b, 40);
    if (size <= b.size() - 44) wave.data.assign(b.begin() + 44, b.begin() + 44 + size);
    return wave;
}

// The source data of a committed canonical fixture (sox writes data at 36 for these).
Wave source(const char* name) { return readWave(sound(name)); }

class ZolplayOut : public ::testing::Test {
protected:
    std::string out = ::testing::TempDir() + "zolplay_out_" + std::to_string(getpid()) + ".wav";
    void TearDown() override { remove(out.c_str()); }
};

TEST_F(ZolplayOut, HardLeftPanWritesTheSourceSamplesUnchangedOnTheLeft) {
    // Pan 0 gives the left side twice the gain, which the output shift takes back exactly.
    const Outcome run = zolplay("--out " + out + " --rate 22050 --pan 0 " + sound("noise.wav"));
    ASSERT_EQ(run.status, 0) << run.output;
    const Wave wave = readWave(out);
    const Wave input = source("noise.wav");
    ASSERT_EQ(input.frames(), 9923u);
    EXPECT_EQ(wave.tag, 1u);
    EXPECT_EQ(wave.channels, 2u);
    EXPECT_EQ(wave.rate, 22050u);
    EXPECT_EQ(wave.bits, 16u);
    EXPECT_EQ(wave.riffSize, 36 + wave.data.size());
    ASSERT_EQ(wave.frames(), input.frames());
    for (size_t i = 0; i < input.frames(); ++i) {
        ASSERT_EQ(wave.sample16(2 * i), input.sample16(i)) << "frame " << i;
        ASSERT_EQ(wave.sample16(2 * i + 1), 0) << "frame " << i;
    }
}

// --position places each sound: the listener at the origin facing -Z, a constant-power pan and
// the inverse clamped model (reference distance 1) unless --distance-model says otherwise.
TEST_F(ZolplayOut, PositionPlacesTheSoundAroundTheListener) {
    const struct {
        const char* arguments;
        double left, right; // each side's level relative to the source's
    } cases[] = {
        {"--position 1,0,0", 0, std::sqrt(0.5)},
        {"--position -1,0,0", std::sqrt(0.5), 0},
        {"--position 0,0,-1", 0.5, 0.5},
        {"--position 0,0,2", 0.25, 0.25},
        {"--position -3,0,0", std::sqrt(0.5) / 3, 0},
        {"--position -3,0,0 --distance-model none", std::sqrt(0.5), 0},
        {"--position -0.5,0,0 --distance-model inverse", std::sqrt(0.5), 0},
        {"--position -4,0,0 --distance-model exponent", std::sqrt(0.5) / 4, 0},
    };
    const Wave input = source("noise.wav");
    const auto rms = [](const Wave& w, size_t first, size_t stride) {
        double sum = 0;
        for (size_t i = first; i < w.data.size() / 2; i += stride) sum += static_cast<double>(w.sample16(i)) * w.sample16(i);
        return std::sqrt(sum / (w.data.size() / 2 / stride));
    };
    const double sourceLevel = rms(input, 0, 1);
    for (const auto& c : cases) {
        const Outcome run = zolplay("--out " + out + " --rate 22050 " + c.arguments + " " + sound("noise.wav"));
        ASSERT_EQ(run.status, 0) << run.output;
        const Wave wave = readWave(out);
        ASSERT_EQ(wave.frames(), input.frames()) << c.arguments;
        const double levels[2] = {rms(wave, 0, 2) / sourceLevel, rms(wave, 1, 2) / sourceLevel};
        const double expected[2] = {c.left, c.right};
        for (int side = 0; side < 2; ++side) {
            if (expected[side] == 0) EXPECT_EQ(0.0, levels[side]) << c.arguments << " side " << side;
            else EXPECT_NEAR(0, 20 * std::log10(levels[side] / expected[side]), 0.05) << c.arguments << " side " << side;
        }
    }
}

TEST_F(ZolplayOut, EachLoopPassRepeatsTheWholeSound) {
    const Outcome run = zolplay("--out " + out + " --rate 22050 --pan 0 --loop 3 " + sound("zap.wav"));
    ASSERT_EQ(run.status, 0) << run.output;
    const Wave wave = readWave(out);
    const Wave input = source("zap.wav");
    ASSERT_EQ(wave.frames(), 3 * input.frames());
    for (size_t i = 0; i < wave.frames(); ++i)
        ASSERT_EQ(wave.sample16(2 * i), (input.data[i % input.frames()] - 128) * 256) << "frame " << i;
}

TEST_F(ZolplayOut, EightBitMonoOutputHalvesTheCentredSource) {
    const Outcome run = zolplay("--out " + out + " --rate 22050 --bits 8 --mono " + sound("zap.wav"));
    ASSERT_EQ(run.status, 0) << run.output;
    const Wave wave = readWave(out);
    const Wave input = source("zap.wav");
    ASSERT_EQ(wave.channels, 1u);
    ASSERT_EQ(wave.bits, 8u);
    ASSERT_EQ(wave.frames(), input.frames());
    // An odd data chunk is padded, and the RIFF size counts the pad byte.
    EXPECT_EQ(wave.riffSize, 36 + wave.data.size() + (wave.data.size() & 1));
    for (size_t i = 0; i < input.frames(); ++i) {
        const int centred = input.data[i] - 128;
        const int expected = (centred >= 0 ? centred / 2 : -((-centred + 1) / 2)) + 128; // floor(c / 2)
        ASSERT_EQ(wave.data[i], expected) << "frame " << i;
    }
}

TEST_F(ZolplayOut, QualityInterpolatesBetweenSourceFrames) {
    // At twice the source rate every other output frame lies halfway to the next source frame;
    // the last one holds.
    const Outcome run = zolplay("--out " + out + " --rate 44100 --pan 0 --quality " + sound("noise.wav"));
    ASSERT_EQ(run.status, 0) << run.output;
    const Wave wave = readWave(out);
    const Wave input = source("noise.wav");
    ASSERT_EQ(wave.frames(), 2 * input.frames());
    for (size_t i = 0; i < input.frames(); ++i) {
        const int here = input.sample16(i);
        const int next = i + 1 < input.frames() ? input.sample16(i + 1) : here;
        const int difference = next - here;
        ASSERT_EQ(wave.sample16(4 * i), here) << "frame " << i;
        ASSERT_EQ(wave.sample16(4 * i + 2), here + (difference >= 0 ? difference / 2 : -((-difference + 1) / 2)))
            << "frame " << i;
    }
}

// --lowpass and --highpass filter the sound from its first frame: the file holds exactly what the
// library renders for the same sound with that filter set on a paused start.
TEST_F(ZolplayOut, LowpassAndHighpassFilterEachSoundFromItsFirstFrame) {
    const struct {
        const char* option;
        int type;
    } cases[] = {{"--lowpass", ZOL_FILTER_LOWPASS}, {"--highpass", ZOL_FILTER_HIGHPASS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const Outcome run = zolplay("--out " + out + " --rate 22050 --pan 0 " + c.option + " 1500 " + sound("noise.wav"));
        ASSERT_EQ(run.status, 0) << run.output;
        const Wave wave = readWave(out);

        zolRenderDriver driver;
        zolSpeaker speaker;
        zolSound noise;
        ASSERT_EQ(0, noise.load(sound("noise.wav").c_str(), 0));
        ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 0, 1));
        noise.pan(0);
        const int number = speaker.playSound(&noise, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED);
        ASSERT_GE(number, 0);
        ASSERT_EQ(ZOL_OK, static_cast<zolSoundChannel*>(speaker.channel(number))
                              ->filter(zolFilter{c.type, 1500.0f, 0.7071f, 1.0f, 1.0f}));
        speaker.channel(number)->resume();
        std::vector<unsigned char> expected((wave.data.size() + 7) / 8 * 8); // the driver renders 8-byte steps
        ASSERT_EQ(0, driver.render(expected.data(), static_cast<int>(expected.size())));
        speaker.close();
        expected.resize(wave.data.size());
        EXPECT_TRUE(wave.data == expected);
        EXPECT_FALSE(wave.data == source("noise.wav").data);
    }
}

// A refused start makes no file: not even its header is left behind.
TEST_F(ZolplayOut, RefusalsLeaveNoFileBehind) {
    const struct {
        std::string arguments;
        std::string text;
    } cases[] = {
        {"--frequency 0 " + sound("zap.wav"), "at 0 Hz it never ends"},
        {"--channels 1 --together " + sound("zap.wav") + " " + sound("noise.wav"), "every sound channel is busy"},
    };
    for (const auto& c : cases) {
        const Outcome run = zolplay("--out " + out + " " + c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.text), std::string::npos) << c.arguments << "\n" << run.output;
        struct stat file;
        EXPECT_NE(0, stat(out.c_str(), &file)) << c.arguments << ": " << out << " was left behind";
    }
}

// At 0 Hz the cursor holds the first frame; --seconds bounds it.
TEST_F(ZolplayOut, SecondsBoundASoundThatNeverMoves) {
    const Outcome run = zolplay("--out " + out + " --rate 22050 --pan 0 --speed 0 --seconds 0.5 " + sound("zap.wav"));
    ASSERT_EQ(run.status, 0) << run.output;
    const Wave wave = readWave(out);
    const Wave input = source("zap.wav");
    ASSERT_EQ(wave.frames(), 11025u);
    for (size_t i = 0; i < wave.frames(); ++i) ASSERT_EQ(wave.sample16(2 * i), (input.data[0] - 128) * 256) << "frame " << i;
}

TEST_F(ZolplayOut, ResamplerChoosesTheMixersMode) {
    // Linear is what --quality mixes; sinc mixes other bytes than linear and nearest do.
    const auto render = [&](const std::string& options) {
        const Outcome run = zolplay("--out " + out + " --rate 44100 " + options + " " + sound("noise.wav"));
        EXPECT_EQ(run.status, 0) << options << "\n" << run.output;
        return readWave(out).data;
    };
    const auto quality = render("--quality");
    const auto linear = render("--resampler linear");
    const auto sinc = render("--resampler sinc");
    EXPECT_EQ(linear, quality);
    EXPECT_EQ(sinc.size(), linear.size());
    EXPECT_NE(sinc, linear);
    EXPECT_NE(sinc, render("--resampler nearest"));
}

struct LengthCase {
    const char* arguments;
    unsigned rate;
    size_t frames;
};

TEST_F(ZolplayOut, LengthFollowsRateSpeedLoopsAndOrder) {
    const std::string zap = sound("zap.wav"), noise = sound("noise.wav"), hum = sound("hum.wav");
    const LengthCase cases[] = {
        {"--rate 22050", 22050, 6615},                     // zap alone at its own rate
        {"--rate 44100", 44100, 2 * 6615},                 // twice the output rate: twice the frames
        {"--rate 22050 --loop 3", 22050, 3 * 6615},        // three whole passes
        {"--rate 22050 --speed 64", 22050, 2 * 6615},      // half speed
        {"--rate 22050 --frequency 44100", 22050, 3308},   // double rate: ceil(6615 / 2)
        {"--rate 22050 --mono --bits 8", 22050, 6615},
    };
    for (const LengthCase& c : cases) {
        const Outcome run = zolplay("--out " + out + " " + c.arguments + " " + zap);
        ASSERT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
        const Wave wave = readWave(out);
        EXPECT_EQ(wave.rate, c.rate) << c.arguments;
        EXPECT_EQ(wave.frames(), c.frames) << c.arguments;
    }

    Outcome run = zolplay("--out " + out + " --rate 22050 " + zap + " " + noise);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readWave(out).frames(), 6615u + 9923u) << "one after another";
    run = zolplay("--out " + out + " --rate 22050 --together " + zap + " " + noise);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readWave(out).frames(), 9923u) << "together: the longer one";
    run = zolplay("--out " + out + " --rate 22050 --loop 0 --seconds 0.5 " + hum);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readWave(out).frames(), 11025u) << "endless loop cut by --seconds";
}

// hiscreen.mod: one pass is 338688 frames at 44100 Hz as openmpt123 and xmp render it
// (tests/speaker/fixtures/peers).
TEST_F(ZolplayOut, AModulePlaysOnePassAndLoopsAndSecondsApply) {
    const std::string song = std::string(ZOL_PEER_MODS) + "/hiscreen.mod";
    const unsigned long pass = 338688;
    const struct {
        std::string arguments;
        unsigned long frames;
    } cases[] = {
        {song, pass},
        {"--loop 2 " + song, 2 * pass},
        {"--seconds 2 " + song, 88200},
        {"--loop 0 --seconds 10 " + song, 441000},
        {song + " " + sound("zap.wav"), pass + 13230},
    };
    for (const auto& c : cases) {
        const Outcome run = zolplay("--out " + out + " " + c.arguments);
        ASSERT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
        const Wave wave = readWave(out);
        EXPECT_EQ(wave.frames(), c.frames) << c.arguments;
        int16_t peak = 0;
        for (size_t i = 0; i < wave.frames() * 2; ++i) peak = std::max<int16_t>(peak, std::abs(wave.sample16(i)));
        EXPECT_GT(peak, 1000) << c.arguments << ": the song is heard";
    }
}

TEST_F(ZolplayOut, CtrlCStopsCleanlyAndCompletesTheFile) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        execl(ZOLPLAY_PATH, "zolplay", "--out", out.c_str(), "--loop", "0", "--seconds", "80000",
              sound("hum.wav").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until rendering is under way: the file has grown past its header.
    struct stat info;
    for (int i = 0; i < 1000 && (stat(out.c_str(), &info) != 0 || info.st_size < 100000); ++i) usleep(2000);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);

    const std::vector<unsigned char> bytes = readFile(out);
    const Wave wave = readWave(out);
    EXPECT_GT(wave.frames(), 0u);
    EXPECT_EQ(44 + wave.data.size(), bytes.size()) << "the sizes in the header cover the whole file";
    EXPECT_EQ(wave.riffSize, bytes.size() - 8);
    EXPECT_EQ(wave.data.size() % 4, 0u) << "whole 16-bit stereo frames";
}

// Live play, on zol's null device so that no test makes a sound.
TEST(ZolplayLive, PlainLinesWhenTheOutputIsNotATerminal) {
    const Outcome run = zolplay("--device null --buffer 60 --loop 2 " + sound("zap.wav"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("playing " + sound("zap.wav") + ": 0.300 s, 8-bit mono 22050 Hz"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("played 0.6 s"), std::string::npos) << "two passes\n" << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << "no status line: " << run.output;
}

// The status line shows the latency in force: 60 ms asked for in 30 ms blocks is the smallest
// ring, 4 blocks; 20 ms in 5 ms blocks is 4 blocks of 5 ms.
TEST(ZolplayLive, OneStatusLineOnATerminal) {
    const struct {
        const char* buffer;
        const char* block;
        const char* latency;
    } rings[] = {{"60", "30", "  latency 120 ms"}, {"20", "5", "  latency 20 ms"}};
    for (const auto& ring : rings) {
        SCOPED_TRACE(ring.latency);
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            execl(ZOLPLAY_PATH, "zolplay", "--device", "null", "--buffer", ring.buffer, "--block", ring.block,
                  sound("chord.wav").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string screen;
        char chunk[1024];
        for (;;) {
            pollfd ready{terminal, POLLIN, 0};
            if (poll(&ready, 1, 10000) <= 0) break;
            const ssize_t got = read(terminal, chunk, sizeof chunk);
            if (got <= 0) break; // the program has ended and closed the terminal
            screen.append(chunk, static_cast<size_t>(got));
        }
        kill(child, SIGTERM); // no effect once it has ended; ends it if the terminal went quiet
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(terminal);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
        // Redrawn in place: a carriage return and erase-line before each new state.
        EXPECT_NE(screen.find("\r\033[K"), std::string::npos) << screen;
        EXPECT_NE(screen.find(" / 1.6 s  1 playing  L "), std::string::npos) << screen;
        EXPECT_NE(screen.find("  R "), std::string::npos) << "a meter for each output channel\n" << screen;
        EXPECT_NE(screen.find("#"), std::string::npos) << "the chord shows on the meter\n" << screen;
        EXPECT_NE(screen.find(ring.latency), std::string::npos) << screen;
        EXPECT_NE(screen.find("played 1.6 s"), std::string::npos) << screen;
    }
}

TEST(ZolplayLive, CtrlCStopsAnEndlessLoop) {
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        execl(ZOLPLAY_PATH, "zolplay", "--device", "null", "--loop", "0", sound("hum.wav").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    // The first line says the sound is playing; then interrupt it.
    std::string text;
    char c;
    while (text.find("playing") == std::string::npos && read(output[0], &c, 1) == 1) text += c;
    usleep(200000);
    kill(child, SIGINT);
    ssize_t got;
    char chunk[256];
    while ((got = read(output[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 130) << text;
    EXPECT_NE(text.find("interrupted"), std::string::npos) << text;
}

TEST(Zolplay, InfoDescribesEveryCommittedFixture) {
    const struct {
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {sound("zap.wav"), {"PCM (tag 1)", "rate         22050 Hz", "channels     1 (mono)", "bits         8",
                            "frames       6615", "duration     0.300 s"}},
        {sound("hum.wav"), {"channels     2 (stereo)", "bits         16", "frames       22050"}},
        {sound("noise.wav"), {"frames       9923"}},
        {sound("chord.wav"), {"MS-ADPCM (tag 2)", "frames       35420", "blocks       35 of 1024 bytes, 1012 frames each",
                              "coefficients 7 pairs: 256/0 512/-256 0/0 192/64 240/0 460/-208 392/-232"}},
        {std::string(ZOL_MOD_DIR) + "/mk_three_orders.mod",
         {"signature \"M.K.\"", "tracks       4", "song length  3", "patterns     3", "samples      2 of 31 hold data",
          "3 \"sample 3\": 128 bytes, volume 32, finetune 0, loop 20+4 bytes"}},
        {std::string(ZOL_MOD_DIR) + "/32ch_one_order.mod", {"signature \"32CH\"", "tracks       32"}},
        {std::string(ZOL_PEER_MODS) + "/hiscreen.mod", {"duration     7.680 s"}},
        {std::string(ZOL_TRACKER_DIR) + "/NOP.s3m",
         {"format       S3M, Scream Tracker 3.20", "title        \"Arpeggio J37\"", "tracks       1", "song length  1",
          "duration     7.680 s", "instruments  1 (AdLib ones are not played)", "1 \"\": AdLib"}},
        {std::string(ZOL_TRACKER_DIR) + "/PortaSmpChange.s3m",
         {"format       S3M, OpenMPT 1.22", "tracks       2", "1 \"\": sample, 64 frames, 8-bit, volume 64, looped",
          "3 \"\": empty"}},
        {std::string(ZOL_TRACKER_DIR) + "/SamplePortaInInstrument.xm",
         {"format       XM 1.04, \"FastTracker v2.00   \"", "title        \"should stay silent  \"", "tracks       2",
          "frequencies  linear", "duration     0.960 s", "instruments  3", "1 \"\": 2 samples",
          "\"2                     \": 64 frames, 8-bit, volume 16, finetune 0, note +0, pan 128, looped"}},
    };
    for (const auto& c : cases) {
        const Outcome run = zolplay("--info " + c.file);
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& line : c.lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
}

TEST(Zolplay, InfoNamesWhatItFoundAlsoWhenTheLibraryRefusesTheFile) {
    const std::string dir = ZOL_WAVE_DIR;
    // JUNK before fmt, under a name without an extension: still taken for a WAVE file.
    const std::vector<unsigned char> junkFirst = readFile(dir + "/junk_first_ffmpeg.wav");
    const std::string unnamed = ::testing::TempDir() + "zolplay_junk_first";
    std::ofstream(unnamed, std::ios::binary)
        .write(reinterpret_cast<const char*>(junkFirst.data()), static_cast<std::streamsize>(junkFirst.size()));
    // A file cut inside its data chunk: malformed, with the reason as for a refused one.
    const std::vector<unsigned char> whole = readFile(sound("zap.wav"));
    const std::string cut = ::testing::TempDir() + "zolplay_cut.wav";
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), 100);
    const struct {
        std::string file;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {dir + "/quad_sox.wav", 1,
         {"extensible (tag 0xFFFE) of PCM, 16 bits", "rate         8000 Hz", "channels     4",
          "unsupported  more than two channels", zolUtility::resultText(ZOL_ERROR_UNSUPPORTED)}},
        {dir + "/rf64_ffmpeg.wav", 1, {"unsupported  RF64"}},
        {dir + "/rifx_sox.wav", 1, {"unsupported  RIFX (big-endian)"}},
        {dir + "/ima_ffmpeg_stereo.wav", 0,
         {"IMA ADPCM (tag 0x11), 4 bits", "bits         16 (decoded at load time)",
          "blocks       3 of 1024 bytes, 1017 frames each"}},
        {dir + "/float64_ffmpeg_stereo.wav", 0, {"extensible (tag 0xFFFE) of IEEE float, 64 bits", "(decoded at load time)"}},
        {dir + "/alaw_sox_mono.wav", 0, {"A-law (tag 6), 8 bits"}},
        {unnamed, 0, {"PCM (tag 1)", "frames       160"}},
        {cut, 1, {"PCM (tag 1)", "malformed    data chunk cut short", zolUtility::resultText(ZOL_ERROR_MALFORMED)}},
    };
    for (const auto& c : cases) {
        const Outcome run = zolplay("--info " + c.file);
        EXPECT_EQ(run.status, c.status) << run.output;
        for (const std::string& line : c.lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
}

// Compressed sounds by content, also under a name that says nothing: codec, rate, channels,
// duration and the loop tags; and they play as sounds.
TEST(Zolplay, InfoDescribesCompressedSounds) {
    if (std::string(ZOL_CODECS_BUILT) != "VORBIS,OPUS,FLAC,MP3") GTEST_SKIP() << "built without some decoders";
    const std::string dir = ZOL_CODEC_DIR;
    const std::vector<unsigned char> mp3 = readFile(dir + "/mp3_stereo.mp3");
    const std::string unnamed = ::testing::TempDir() + "zolplay_unnamed_mp3";
    std::ofstream(unnamed, std::ios::binary)
        .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
    const struct {
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {dir + "/vorbis_stereo.ogg",
         {"format       Ogg Vorbis", "rate         22050 Hz", "channels     2 (stereo)", "frames       13230",
          "duration     0.600 s", "loop         frames 2000 to 10000 (from the LOOPSTART tags)"}},
        {dir + "/opus_surround.opus",
         {"format       Ogg Opus", "rate         48000 Hz", "channels     6 (mixed down to stereo)",
          "duration     0.300 s"}},
        {dir + "/flac_mono.flac", {"format       FLAC", "channels     1 (mono)", "loop         frames 1000 to 5000"}},
        {unnamed, {"format       MP3", "rate         22050 Hz", "frames       13230"}},
    };
    for (const auto& c : cases) {
        const Outcome run = zolplay("--info " + c.file);
        EXPECT_EQ(run.status, 0) << run.output;
        for (const std::string& line : c.lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
    const std::string out = ::testing::TempDir() + "zolplay_compressed.wav";
    const Outcome played = zolplay("--out " + out + " " + dir + "/opus_stereo.opus " + unnamed);
    EXPECT_EQ(played.status, 0) << played.output;
    EXPECT_NE(played.output.find("16-bit stereo 48000 Hz"), std::string::npos) << played.output;
    EXPECT_NE(played.output.find("wrote " + out + ": 1.20"), std::string::npos) << played.output;
}

// Streamed, each file renders the frames it renders as a sound.
TEST_F(ZolplayOut, ReverbAddsADecayingTailAfterTheDrySound) {
    // Until the reverb's shortest line has gone round once the output is the dry sound alone;
    // after the sound, the tail plays for the decay time and dies away.
    const auto render = [&](const std::string& options) {
        const Outcome run = zolplay("--out " + out + " --rate 22050 " + options + " " + sound("noise.wav"));
        EXPECT_EQ(run.status, 0) << options << "\n" << run.output;
        return readWave(out);
    };
    const Wave dry = render("");
    const Wave wet = render("--reverb 0.5");
    ASSERT_EQ(wet.frames(), dry.frames() + 11025);
    EXPECT_TRUE(std::equal(dry.data.begin(), dry.data.begin() + 4 * 500, wet.data.begin()));
    EXPECT_FALSE(std::equal(dry.data.begin(), dry.data.end(), wet.data.begin()));
    const auto peak = [&](size_t first, size_t count) {
        int most = 0;
        for (size_t i = 2 * first; i < 2 * (first + count); ++i) most = std::max(most, std::abs(int(wet.sample16(i))));
        return most;
    };
    const size_t end = dry.frames();
    EXPECT_GT(peak(end, 1000), 300);
    EXPECT_LT(peak(end + 10000, 1000) * 30, peak(end, 1000)); // some 30 dB down after 0.45 s
}

TEST_F(ZolplayOut, LimiterKeepsLoudSoundsFromClippingAndOnlyDelaysQuietOnes) {
    const auto render = [&](const std::string& options) {
        const Outcome run = zolplay("--out " + out + " --rate 22050 --pan 0 " + options);
        EXPECT_EQ(run.status, 0) << options << "\n" << run.output;
        return readWave(out);
    };
    // Four copies of a loud sound at once: clipped runs without the limiter, none with it.
    const std::string loud = "--together " + sound("noise.wav") + " " + sound("noise.wav") + " " + sound("noise.wav") +
                             " " + sound("noise.wav");
    const auto longestRailRun = [](const Wave& wave) {
        size_t longest = 0, run = 0;
        for (size_t i = 0; i < wave.frames(); ++i) {
            const int v = wave.sample16(2 * i);
            run = v == 32767 || v == -32768 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    EXPECT_GT(longestRailRun(render(loud)), 3u);
    EXPECT_LE(longestRailRun(render("--limiter " + loud)), 1u);
    // One copy stays below full scale: the same samples, a look-ahead later, and the file
    // holds all of them.
    const Wave plain = render(sound("noise.wav"));
    const Wave limited = render("--limiter " + sound("noise.wav"));
    ASSERT_GT(limited.frames(), plain.frames());
    size_t lag = 0;
    while (lag < 100 && limited.sample16(2 * lag) == 0) ++lag;
    EXPECT_EQ(lag, 31u); // 32 frames of look-ahead at 22050 Hz, 1.45 ms
    for (size_t i = 0; i < plain.frames(); ++i) ASSERT_EQ(plain.sample16(2 * i), limited.sample16(2 * (i + lag))) << i;
}

TEST_F(ZolplayOut, StreamsRenderWhatTheSoundsRender) {
    if (std::string(ZOL_CODECS_BUILT) != "VORBIS,OPUS,FLAC,MP3") GTEST_SKIP() << "built without some decoders";
    const std::string dir = ZOL_CODEC_DIR;
    const std::string whole = out + ".whole.wav";
    for (const char* file : {"vorbis_stereo.ogg", "opus_stereo.opus", "flac_mono.flac", "mp3_stereo.mp3", "flac_surround.flac",
                             "../sound/adpcm_sox_stereo.wav", "../sound/pcm8_mono.wav"}) {
        SCOPED_TRACE(file);
        // One at another speed: the stream's end follows its channel's frequency, as a sound's does.
        const bool slowed = std::string(file) == "flac_mono.flac";
        const std::string rest = std::string(" --rate 32000 ") + (slowed ? "--speed 90 " : "") + dir + "/" + file;
        const Outcome streamed = zolplay("--stream --out " + out + rest);
        ASSERT_EQ(streamed.status, 0) << streamed.output;
        EXPECT_NE(streamed.output.find("as a stream"), std::string::npos) << streamed.output;
        const Outcome loaded = zolplay("--out " + whole + rest);
        ASSERT_EQ(loaded.status, 0) << loaded.output;
        const Wave a = readWave(out), b = readWave(whole);
        ASSERT_GT(a.frames(), 0u);
        EXPECT_TRUE(a.data == b.data);
    }
    remove(whole.c_str());
}

// --loop N streams the file once and goes round its loop N - 1 more times: the whole file for a
// file without loop points (as a sound's N passes), the tagged region for one with them.
TEST_F(ZolplayOut, StreamsLoopAtTheFilesLoopPoints) {
    if (std::string(ZOL_CODECS_BUILT).find("VORBIS") == std::string::npos) GTEST_SKIP() << "built without Vorbis";
    const std::string whole = out + ".whole.wav";
    const std::string hum = std::string(" --rate 22050 --loop 3 ") + ZOL_SOUNDS_DIR + "/hum.wav";
    ASSERT_EQ(zolplay("--stream --out " + out + hum).status, 0);
    ASSERT_EQ(zolplay("--out " + whole + hum).status, 0);
    const Wave streamed = readWave(out), loaded = readWave(whole);
    EXPECT_EQ(streamed.frames(), 3u * 22050);
    EXPECT_TRUE(streamed.data == loaded.data);
    remove(whole.c_str());
    // vorbis_stereo.ogg: 13230 frames at 22050 Hz, looping over [2000, 10000) by its tags.
    const std::string vorbis = std::string(" --rate 22050 ") + ZOL_CODEC_DIR + "/vorbis_stereo.ogg";
    const Outcome tagged = zolplay("--stream --loop 3 --out " + out + vorbis);
    ASSERT_EQ(tagged.status, 0) << tagged.output;
    ASSERT_EQ(zolplay("--stream --out " + whole + vorbis).status, 0);
    const Wave looped = readWave(out), once = readWave(whole);
    ASSERT_EQ(looped.frames(), 13230u + 2 * 8000);
    ASSERT_EQ(once.frames(), 13230u);
    // After the last time round, the file's tail from frame 10000 to its end.
    const size_t tailBytes = (13230 - 10000) * 4;
    EXPECT_TRUE(std::equal(looped.data.end() - tailBytes, looped.data.end(), once.data.end() - tailBytes));
    remove(whole.c_str());
}

TEST(Zolplay, InfoEscapesModuleNamesThatAreNotPrintableAscii) {
    std::vector<unsigned char> module = readFile(std::string(ZOL_MOD_DIR) + "/mk_three_orders.mod");
    ASSERT_GT(module.size(), 1084u);
    const unsigned char title[] = {'c', 'a', 'f', 0xC3, 0xA9, 0};
    memcpy(&module[0], title, sizeof title);
    const unsigned char name[] = {'b', 0x7F, 'e', '"', 0x1B, 0xFF, 0}; // sample 3 holds data
    memcpy(&module[20 + 30 * 2], name, sizeof name);
    const std::string path = ::testing::TempDir() + "zolplay_names.mod";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(module.data()),
                                                static_cast<std::streamsize>(module.size()));
    const Outcome run = zolplay("--info " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("title        \"caf\\xC3\\xA9\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" 3 \"b\\x7Fe\\x22\\x1B\\xFF\": 128 bytes"), std::string::npos) << run.output;
}

TEST(Zolplay, HelpNamesEveryOptionAndVersionIsTheLibrarys) {
    const Outcome help = zolplay("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--together", "--volume", "--pan", "--speed", "--frequency", "--loop", "--rate", "--bits",
                               "--mono", "--buffer", "--block", "--lowpass", "--highpass", "--channels", "--device", "--devices", "--out", "--seconds",
                               "--info", "--help", "--version", "--position", "--distance-model",
                               "--idle-suspend", "--reverb", "--limiter"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    EXPECT_NE(help.output.find("on a module the spread of"), std::string::npos) << "what --pan does on a module";

    const Outcome version = zolplay("--version");
    EXPECT_EQ(version.status, 0);
    const std::string expected = std::to_string(ZOL_VERSION_MAJOR) + "." + std::to_string(ZOL_VERSION_MINOR) + "." +
                                 std::to_string(ZOL_VERSION_PATCH);
    EXPECT_NE(version.output.find("zol " + expected), std::string::npos) << version.output;
}

// One device a line, its name, a tab and its description; the null device last. A listed
// name is what --device takes.
TEST(Zolplay, DevicesListsWhatDeviceOpens) {
    const Outcome list = zolplay("--devices");
    ASSERT_EQ(list.status, 0) << list.output;
    ASSERT_FALSE(list.output.empty());
    size_t lineStart = 0, lastLine = 0;
    while (lineStart < list.output.size()) {
        const size_t end = list.output.find('\n', lineStart);
        ASSERT_NE(end, std::string::npos) << "unfinished line: " << list.output.substr(lineStart);
        const size_t tab = list.output.find('\t', lineStart);
        EXPECT_TRUE(tab > lineStart && tab < end) << "no name and description: " << list.output.substr(lineStart, end - lineStart);
        lastLine = lineStart;
        lineStart = end + 1;
    }
    EXPECT_EQ(list.output.compare(lastLine, 5, "null\t"), 0) << list.output;
    const Outcome played = zolplay("--device null --seconds 0.1 " + sound("zap.wav"));
    EXPECT_EQ(played.status, 0) << played.output;
}

// The idle pause stops the mixing, by which zolplay counts time: however short the silence
// it waits for, a run that plays files one after another and twice over still ends.
TEST(Zolplay, IdleSuspendStillEndsTheRun) {
    for (const char* idle : {"1", "50"}) {
        const Outcome run =
            zolplay(std::string("--device null --idle-suspend ") + idle + " --loop 2 " + sound("zap.wav") + " " +
                    sound("zap.wav"));
        EXPECT_EQ(run.status, 0) << idle << "\n" << run.output;
    }
}

TEST(Zolplay, EachFailureIsOneLineWithTheFileAndTheLibrarysText) {
    const std::string missing = ::testing::TempDir() + "no_such_sound.wav";
    const std::string quad = std::string(ZOL_WAVE_DIR) + "/quad_sox.wav";
    // Long enough for a module header, but no signature in it.
    const std::string notSound = ::testing::TempDir() + "zolplay_not_a_sound.txt";
    std::ofstream(notSound) << std::string(2000, 'x');
    const struct {
        std::string arguments;
        int status;
        std::string text;
    } cases[] = {
        {missing, 1, missing + ": cannot load: " + zolUtility::resultText(ZOL_ERROR_NOT_FOUND)},
        {quad, 1, quad + ": cannot load: " + zolUtility::resultText(ZOL_ERROR_UNSUPPORTED) + ": more than two channels"},
        {"--info " + missing, 1, missing + ": " + zolUtility::resultText(ZOL_ERROR_NOT_FOUND)},
        {"--info " + notSound, 1, notSound + ": " + zolUtility::resultText(ZOL_ERROR_UNSUPPORTED)},
        // No regular file: neither read whole nor waited for.
        {"--info " + std::string(ZOL_SOUNDS_DIR), 1, std::string(ZOL_SOUNDS_DIR) + ": " + zolUtility::resultText(ZOL_ERROR_MALFORMED)},
        {"--info /dev/zero", 1, std::string("/dev/zero: ") + zolUtility::resultText(ZOL_ERROR_MALFORMED)},
        {std::string(ZOL_SOUNDS_DIR), 1, std::string(ZOL_SOUNDS_DIR) + ": cannot load: " + zolUtility::resultText(ZOL_ERROR_MALFORMED)},
        {"--out /nonexistent-dir/x.wav " + sound("zap.wav"), 1, "/nonexistent-dir/x.wav: cannot create the file"},
        // The device's own reason follows the code it shares with an invalid format.
        {"--device no-such-device-anywhere " + sound("zap.wav"), 1,
         std::string("cannot open the speaker: ") + zolUtility::resultText(ZOL_ERROR_INVALID) + ": "},
        {"--volume 65 " + sound("zap.wav"), 2, "--volume: expected 0..64, got '65'"},
        {"--bits 12 " + sound("zap.wav"), 2, "--bits: expected 8 or 16"},
        {"--block 1 " + sound("zap.wav"), 2, "--block: expected 2..30, got '1'"},
        {"--out x.wav --block 5 " + sound("zap.wav"), 2, "drop --block"},
        {"--out x.wav --idle-suspend 50 " + sound("zap.wav"), 2, "drop --idle-suspend"},
        {"--idle-suspend -1 " + sound("zap.wav"), 2, "--idle-suspend: expected 0..600000, got '-1'"},
        {"--speed 64 --frequency 8000 " + sound("zap.wav"), 2, "exclude each other"},
        {"--lowpass 500 --highpass 100 " + sound("zap.wav"), 2, "--lowpass and --highpass exclude each other"},
        {"--rate 8000 --highpass 3921 " + sound("zap.wav"), 2, "--highpass: 3921 Hz is not below 0.49 x the output rate of 8000 Hz"},
        {"--lowpass 5 " + sound("zap.wav"), 2, "--lowpass: expected 10..200000, got '5'"},
        {"--resampler cubic " + sound("zap.wav"), 2, "--resampler: expected nearest, linear or sinc, got 'cubic'"},
        {"--quality --resampler sinc " + sound("zap.wav"), 2, "--quality is --resampler linear"},
        {"--position 1,2 " + sound("zap.wav"), 2, "--position: expected three finite numbers X,Y,Z, got '1,2'"},
        {"--position 1,nan,0 " + sound("zap.wav"), 2, "--position: expected three finite numbers"},
        {"--position 1,0,0 --distance-model far " + sound("zap.wav"), 2, "--distance-model: expected none, inverse"},
        {"--distance-model linear " + sound("zap.wav"), 2, "--distance-model places nothing without --position"},
        {"--out x.wav --loop 0 " + sound("zap.wav"), 2, "give --seconds"},
        // A cursor that never moves plays silence for ever, live as well: refused before any device opens.
        {"--speed 0 " + sound("zap.wav"), 1, sound("zap.wav") + ": at 0 Hz it never ends (see --speed and --frequency)"},
        {"--frequency 0 --loop 0 " + sound("zap.wav"), 1, "at 0 Hz it never ends"},
        {"--rate 44100 --frequency 100 " + sound("zap.wav"), 1, "at 100 Hz it never ends"},
        {"--reverb 0.05 " + sound("zap.wav"), 2, "--reverb: expected a decay time of 0.1 to 30 seconds"},
        {"--reverb 31 " + sound("zap.wav"), 2, "--reverb: expected a decay time of 0.1 to 30 seconds"},
        {"--reverb x " + sound("zap.wav"), 2, "--reverb: expected a time in seconds above 0, got 'x'"},
        {"--limiter=1 " + sound("zap.wav"), 2, "--limiter takes no value"},
        {"--no-such-option", 2, "unknown option --no-such-option"},
        {"", 2, "no file given"},
    };
    for (const auto& c : cases) {
        const Outcome run = zolplay(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.text), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
    }
}

} // namespace

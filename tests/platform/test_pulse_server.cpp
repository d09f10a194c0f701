// Through a real sound server (scripts/test.d/35-pulse.sh starts PulseAudio with null sinks
// "a", the default, and "b"): what reaches a sink's monitor is exactly what the render driver
// mixes for the same scene, the ring keeps its geometry and counts the server's underruns, a
// server that dies sends the output to the null device, and the device list names the sinks.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zol.h"
#include "zol.hpp"
#include "zolBlockLog.hpp"
#include "zolPlaybackCheck.hpp"
#include "zolPulseTestServer.hpp"
#include "zolTestAccess.hpp"
#include "zolTestSound.hpp"

namespace {

using Bytes = std::vector<unsigned char>;
const size_t frameBytes = 4; // 16-bit stereo

class PulseServer : public testing::Test {
protected:
    void SetUp() override {
        if (!zolPulseServerAnswers())
            GTEST_SKIP() << "no sound server answers `pactl info` (scripts/lib/pulse.sh starts one)";
        unsetenv("ZOL_AUDIO_DRIVER");
    }
};

bool isSilentFrame(const unsigned char* frame) {
    return std::all_of(frame, frame + frameBytes, [](unsigned char b) { return b == 0; });
}

// Every frame that is not silence, in order. The tone has no silent frame, so this takes
// out only the silence around it and any the server played where it ran dry.
Bytes soundingFrames(const Bytes& bytes) {
    Bytes frames;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes)
        if (!isSilentFrame(&bytes[at])) frames.insert(frames.end(), &bytes[at], &bytes[at] + frameBytes);
    return frames;
}

// Plays the tone once on device while its sink's monitor is recorded; the underruns counted.
unsigned int playTone(zolTestTone& tone, const char* device, unsigned int blockMs, unsigned int rate,
                      zolPulseRecorder& recorder, unsigned int& blockBytes) {
    zolWinMM driver(device, blockMs);
    zolSpeaker speaker;
    EXPECT_EQ(speaker.open(&driver, rate, 16, true, 0, 4), ZOL_OK);
    EXPECT_FALSE(driver.onNullDevice());
    blockBytes = zolTestAccess::bufferBytes(driver);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
    EXPECT_TRUE(zolWaitForSoundsToEnd(speaker));
    // The ring and the server's buffer play out.
    std::this_thread::sleep_for(std::chrono::milliseconds(driver.bufferLength() + 4 * blockMs + 300));
    const unsigned int underruns = driver.underruns();
    speaker.close();
    recorder.stop();
    return underruns;
}

// The frames that sound on monitor while device plays the tone must be exactly the render
// driver's mix of it, in order, nothing left out or added. A server that ran dry drops part
// of the late block when it goes on, so that is tried again, up to three runs in all.
void expectToneThrough(const char* device, unsigned int blockMs, unsigned int rate, const std::string& monitor) {
    zolTestTone tone(8000);
    Bytes recorded;
    unsigned int blockBytes = 0, underruns = 0;
    for (int run = 0; run < 3 && (run == 0 || underruns > 0); ++run) {
        zolPulseRecorder recorder(monitor, rate);
        ASSERT_TRUE(recorder.recording()) << "cannot record " << monitor;
        underruns = playTone(tone, device, blockMs, rate, recorder, blockBytes);
        recorded.swap(recorder.recorded);
    }
    ASSERT_EQ(underruns, 0u) << "the server ran dry in each of three runs";

    Bytes mixed;
    for (const auto& block : zolRenderTone(tone, rate, 16, true, static_cast<int>(blockBytes)))
        mixed.insert(mixed.end(), block.begin(), block.end());
    const Bytes expected = soundingFrames(mixed);
    ASSERT_FALSE(expected.empty());
    const Bytes heard = soundingFrames(recorded);
    ASSERT_FALSE(heard.empty()) << "the tone never reached " << monitor;
    EXPECT_EQ(heard.size(), expected.size()) << "frames were lost or added";
    EXPECT_TRUE(heard == expected) << "the server got other samples than the render driver mixes";
}

struct ToneCase {
    const char* name;
    unsigned int rate;
    unsigned int blockMs;
};

class PulseTone : public PulseServer, public testing::WithParamInterface<ToneCase> {};

TEST_P(PulseTone, SinkHearsExactlyTheRenderDriversMix) {
    const ToneCase& c = GetParam();
    zolPulseTestSink sink(c.name, c.rate);
    ASSERT_TRUE(sink.loaded());
    expectToneThrough(sink.device().c_str(), c.blockMs, c.rate, sink.monitor());
}

INSTANTIATE_TEST_SUITE_P(Formats, PulseTone,
                         testing::Values(ToneCase{"rate44100", 44100, 30}, ToneCase{"rate48000", 48000, 30},
                                         ToneCase{"blocks5ms", 44100, 5}),
                         [](const testing::TestParamInfo<ToneCase>& info) { return std::string(info.param.name); });

// The default device is the server's default sink, unless ZOL_AUDIO_DRIVER says otherwise.
TEST_F(PulseServer, DefaultDeviceIsTheServer) {
    for (const char* driver : {static_cast<const char*>(nullptr), "pulse"}) {
        if (driver) setenv("ZOL_AUDIO_DRIVER", driver, 1);
        expectToneThrough(nullptr, 30, 44100, "@DEFAULT_MONITOR@");
    }
    setenv("ZOL_AUDIO_DRIVER", "null", 1);
    zolWinMM driver;
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    EXPECT_TRUE(driver.onNullDevice());
    speaker.close();
    unsetenv("ZOL_AUDIO_DRIVER");
}

// ALSA's default made a file, from a configuration of its own (the stock one would make it
// the server, through ALSA's pulse plug-in), for as long as this lives; or, given a server
// and a sink, ALSA's pulse plug-in on that sink, which keeps a card's time.
class zolAlsaDefault {
public:
    zolAlsaDefault(const std::string& server = "", const std::string& sink = "") {
        char pattern[] = "/tmp/zol-pulse-alsa-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        config = folder + "/asoundrc";
        capture = folder + "/capture.raw";
        FILE* file = fopen(config.c_str(), "w");
        if (!file) return;
        if (server.empty())
            fprintf(file, "pcm.!default { type file slave.pcm { type null } file \"%s\" format \"raw\" }\n",
                    capture.c_str());
        else
            fprintf(file, "pcm.!default { type pulse server \"%s\" device \"%s\" }\n", server.c_str(), sink.c_str());
        fclose(file);
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        made = true;
    }
    ~zolAlsaDefault() {
        unsetenv("ALSA_CONFIG_PATH");
        remove(capture.c_str());
        remove(config.c_str());
        rmdir(folder.c_str());
    }
    // What the file got so far, in bytes.
    long long written() const {
        struct stat file;
        return stat(capture.c_str(), &file) == 0 ? static_cast<long long>(file.st_size) : 0;
    }

    bool made = false;

private:
    std::string folder, config, capture;
};

// Told to use ALSA, the default device is ALSA's default although a server answers. The
// server is the test's own, so that no other test's sound reaches its default sink.
TEST_F(PulseServer, AlsaChosenByTheEnvironmentIsUsedBesideTheServer) {
    zolAlsaDefault alsa;
    ASSERT_TRUE(alsa.made);
    zolPrivatePulseServer server;
    ASSERT_TRUE(server.answers()) << "pulseaudio did not start a server of the test's own";
    setenv("ZOL_AUDIO_DRIVER", "alsa", 1);

    // Recorded with a short latency once the silence the idle sink rendered ahead has run out,
    // so that a stream there would be heard at once.
    zolPulseRecorder recorder("private.monitor", 44100);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    zolTestTone tone(8000);
    zolWinMM driver;
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    EXPECT_FALSE(driver.onNullDevice());
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_TRUE(zolWaitForSoundsToEnd(speaker));
    speaker.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    recorder.stop();
    unsetenv("ZOL_AUDIO_DRIVER");

    EXPECT_GT(alsa.written(), 0) << "ALSA got nothing";
    EXPECT_TRUE(soundingFrames(recorder.recorded).empty()) << "the server played what ALSA was to get";
}

struct RingCase {
    unsigned int blockMs;
    int bufferMs;
    unsigned int ringMs;
};

class PulseRing : public PulseServer, public testing::WithParamInterface<RingCase> {};

// A refill held up for longer than the ring and the server's buffer last makes the server
// run dry: the next block counts an underrun, and the output goes on on the server.
TEST_P(PulseRing, KeepsItsGeometryAndCountsTheServersUnderruns) {
    const RingCase& c = GetParam();
    zolPulseTestSink sink(("ring" + std::to_string(c.blockMs)).c_str(), 44100);
    ASSERT_TRUE(sink.loaded());
    zolWinMM driver(sink.device().c_str(), c.blockMs);
    zolSpeaker speaker;
    speaker.bufferLength(c.bufferMs);
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    EXPECT_FALSE(driver.onNullDevice());
    EXPECT_EQ(driver.blockLength(), c.blockMs);
    EXPECT_EQ(driver.bufferLength(), c.ringMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const unsigned int before = driver.underruns();
    driver.enterCriticalSection();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.ringMs + 4 * c.blockMs + 300));
    driver.leaveCriticalSection();
    for (int i = 0; i < 200 && driver.underruns() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(driver.underruns(), before) << "the starved server's underrun was not counted";
    EXPECT_FALSE(driver.onNullDevice());
    speaker.close();
}

INSTANTIATE_TEST_SUITE_P(Rings, PulseRing, testing::Values(RingCase{30, 180, 180}, RingCase{5, 20, 20}),
                         [](const testing::TestParamInfo<RingCase>& info) {
                             return "blocks" + std::to_string(info.param.blockMs) + "ms";
                         });

// A server that dies takes the stream with it: the output moves to the null device and
// keeps its time, and close returns.
TEST_F(PulseServer, LostServerFallsBackToTheNullDevice) {
    zolPrivatePulseServer server;
    ASSERT_TRUE(server.answers()) << "pulseaudio did not start a server of the test's own";
    zolBlockLog log;
    zolWinMM driver("pulse:private", 10);
    const AudioSpec spec{44100, ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED, 2};
    ASSERT_EQ(driver.open(&spec, 4410, &zolBlockLog::callback, &log), ZOL_OK);
    driver.resume();
    ASSERT_TRUE(log.waitFor(20));
    EXPECT_FALSE(driver.onNullDevice());
    server.kill();
    for (int i = 0; i < 300 && !driver.onNullDevice(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(driver.onNullDevice()) << "the output stayed on a server that is gone";
    EXPECT_TRUE(log.waitFor(log.count() + 20)) << "the ring stopped turning";
    EXPECT_EQ(driver.close(), ZOL_OK);
}

// Waits up to two seconds for the speaker's next device event; the name the driver gives
// then, or "" when none came. Ends of playbacks meanwhile fail the test.
std::string nextDeviceMove(zolSpeaker& speaker, const zolWinMM& driver) {
    zolEvent event;
    if (!speaker.waitEvent(event, 2000)) return "";
    EXPECT_EQ(event.reason, ZOL_EVENT_DEVICE_CHANGED) << "a playback ended instead";
    EXPECT_EQ(event.channel, -1);
    EXPECT_EQ(event.sound, nullptr);
    char name[64], cut[6];
    const unsigned int length = driver.outputDevice(name, sizeof name);
    EXPECT_EQ(length, strlen(name));
    // The C twin cuts the name to its room and still gives the whole length.
    EXPECT_EQ(zolWinMM_outputDevice(&driver, cut, sizeof cut), length);
    EXPECT_EQ(std::string(cut), std::string(name).substr(0, sizeof cut - 1));
    return name;
}

// Whether the sink's monitor (on server, null: the one PULSE_SERVER names) hears the stream
// within four seconds (a null sink that was idle holds up to two seconds of silence ahead),
// in recordings of half a second.
bool sinkHearsIt(const std::string& monitor, const char* server = nullptr) {
    for (int i = 0; i < 8; ++i) {
        zolPulseRecorder recorder(monitor, 44100, server);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        recorder.stop();
        if (!soundingFrames(recorder.recorded).empty()) return true;
    }
    return false;
}

// Opened on the server's default, the stream follows it: a new default, then the loss of
// that sink, then the loss of the server each move the output, one device event a move,
// and the voice plays on throughout. The server is the test's own, since the default moves.
TEST_F(PulseServer, DefaultOutputFollowsTheServerAndReportsEachMove) {
    zolPrivatePulseServer server;
    ASSERT_TRUE(server.answers()) << "pulseaudio did not start a server of the test's own";
    const std::string module = zolCommandOutput("pactl load-module module-null-sink sink_name=other");
    ASSERT_FALSE(module.empty());
    zolTestTone tone(22050 * 30);
    zolWinMM driver(nullptr, 10);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    char name[64];
    driver.outputDevice(name, sizeof name);
    EXPECT_STREQ(name, "pulse:private");
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);

    ASSERT_EQ(zolCommandOutput("pactl set-default-sink other && echo ok"), "ok\n");
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:other") << "the output did not follow the new default";
    EXPECT_TRUE(sinkHearsIt("other.monitor")) << "the moved stream is not heard on the new default";

    zolCommandOutput("pactl unload-module " + module);
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:private") << "the output was not rescued from the lost sink";
    EXPECT_TRUE(sinkHearsIt("private.monitor"));
    EXPECT_EQ(speaker.playingChannelSounds(), 1u) << "a move cost the voice";

    server.kill();
    EXPECT_EQ(nextDeviceMove(speaker, driver), "null") << "the loss of the server was not reported";
    EXPECT_TRUE(driver.onNullDevice());
    EXPECT_EQ(speaker.playingChannelSounds(), 1u);
    zolEvent event;
    EXPECT_FALSE(speaker.nextEvent(event)) << "one move, one event";
    speaker.close();
    EXPECT_EQ(driver.outputDevice(name, sizeof name), 0u);
}

// Opened on a sink of the server, the output is rescued to the default when the sink goes
// and returns to it when a sink of that name comes back, the voice playing throughout.
TEST_F(PulseServer, NamedSinkThatComesBackTakesTheOutputBack) {
    zolPrivatePulseServer server;
    ASSERT_TRUE(server.answers()) << "pulseaudio did not start a server of the test's own";
    const std::string load = "pactl load-module module-null-sink sink_name=named";
    std::string module = zolCommandOutput(load);
    ASSERT_FALSE(module.empty());
    zolTestTone tone(22050 * 30);
    zolWinMM driver("pulse:named", 10);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);

    zolCommandOutput("pactl unload-module " + module);
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:private") << "the output was not rescued from the lost sink";
    module = zolCommandOutput(load);
    ASSERT_FALSE(module.empty());
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:named") << "the output did not return to its sink";
    EXPECT_TRUE(sinkHearsIt("named.monitor")) << "the returned output is not heard there";
    EXPECT_EQ(speaker.playingChannelSounds(), 1u) << "a move cost the voice";
    speaker.close();
    zolCommandOutput("pactl unload-module " + module);
}

// A server that dies hands the output to ALSA's default, not to the null device; a server
// that starts again takes it back. Each move is one event, the voice plays on. ALSA's
// default here is its pulse plug-in on a sink of the CI's server, while zol's server is a
// private one.
TEST_F(PulseServer, DeadServerGoesToAlsaAndANewServerTakesTheOutputBack) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    const std::string ciServer = std::string("unix:") + runtime + "/pulse/native";
    zolPulseTestSink alsaSink("alsa", 44100);
    ASSERT_TRUE(alsaSink.loaded());
    zolAlsaDefault alsa(ciServer, alsaSink.name);
    ASSERT_TRUE(alsa.made);
    zolPrivatePulseServer server;
    ASSERT_TRUE(server.answers()) << "pulseaudio did not start a server of the test's own";
    zolTestTone tone(22050 * 30);
    zolWinMM driver(nullptr, 10);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    char name[64];
    driver.outputDevice(name, sizeof name);
    EXPECT_STREQ(name, "pulse:private");
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);

    server.kill();
    EXPECT_EQ(nextDeviceMove(speaker, driver), "default") << "the output did not go to ALSA";
    EXPECT_FALSE(driver.onNullDevice());
    EXPECT_TRUE(sinkHearsIt(alsaSink.monitor(), ciServer.c_str())) << "ALSA's default does not play it";

    server.start();
    ASSERT_TRUE(server.answers());
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:private") << "the output did not return to the new server";
    EXPECT_TRUE(sinkHearsIt("private.monitor"));
    EXPECT_EQ(speaker.playingChannelSounds(), 1u) << "a move cost the voice";
    zolEvent event;
    EXPECT_FALSE(speaker.nextEvent(event)) << "one move, one event";
    speaker.close();
}

// A default opened while no device answers plays on the null device, and moves to the
// server once one starts.
TEST_F(PulseServer, DefaultOnTheNullDeviceMovesToAServerThatStarts) {
    setenv("ZOL_AUDIO_DRIVER", "pulse", 1);
    zolPrivatePulseServer server(zolPrivatePulseServer::later);
    zolTestTone tone(22050 * 30);
    zolWinMM driver(nullptr, 10);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    EXPECT_TRUE(driver.onNullDevice());
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
    zolEvent event;
    EXPECT_FALSE(speaker.nextEvent(event)) << "opening on the null device is no move";

    server.start();
    ASSERT_TRUE(server.answers());
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:private") << "the output stayed on the null device";
    EXPECT_FALSE(driver.onNullDevice());
    EXPECT_TRUE(sinkHearsIt("private.monitor"));
    EXPECT_EQ(speaker.playingChannelSounds(), 1u);
    speaker.close();
    unsetenv("ZOL_AUDIO_DRIVER");
}

// A host moves the playing output between the server's sinks and back to its default; a
// device that does not open, and the null device, leave the output where it is.
TEST_F(PulseServer, SwitchDeviceMovesThePlayingOutput) {
    zolPrivatePulseServer server;
    ASSERT_TRUE(server.answers()) << "pulseaudio did not start a server of the test's own";
    const std::string module = zolCommandOutput("pactl load-module module-null-sink sink_name=other");
    ASSERT_FALSE(module.empty());
    zolTestTone tone(22050 * 30);
    zolWinMM driver("pulse:private", 10);
    EXPECT_EQ(driver.switchDevice("pulse:other"), ZOL_ERROR_NOT_OPEN);
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK);
    ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);

    ASSERT_EQ(driver.switchDevice("pulse:other"), ZOL_OK) << driver.refusal();
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:other");
    EXPECT_TRUE(sinkHearsIt("other.monitor")) << "the switched output is not heard there";

    for (const char* refused : {"pulse:zol-no-such-sink", "null"}) {
        EXPECT_EQ(zolWinMM_switchDevice(&driver, refused), ZOL_ERROR_INVALID) << refused;
        EXPECT_STRNE(driver.refusal(), "") << refused;
    }
    char name[64];
    driver.outputDevice(name, sizeof name);
    EXPECT_STREQ(name, "pulse:other") << "a refused switch moved the output";

    ASSERT_EQ(zolWinMM_switchDevice(&driver, nullptr), ZOL_OK) << driver.refusal();
    EXPECT_EQ(nextDeviceMove(speaker, driver), "pulse:private");
    EXPECT_TRUE(sinkHearsIt("private.monitor"));
    EXPECT_EQ(speaker.playingChannelSounds(), 1u) << "a switch cost the voice";
    zolEvent event;
    EXPECT_FALSE(speaker.nextEvent(event)) << "one switch, one event";
    speaker.close();

    // The null device keeps time on the refill thread alone: it has no sink to change.
    zolWinMM silent("null");
    ASSERT_EQ(speaker.open(&silent, 44100, 16, true, 0, 4), ZOL_OK);
    EXPECT_EQ(silent.switchDevice("pulse"), ZOL_ERROR_INVALID);
    EXPECT_TRUE(silent.onNullDevice());
    speaker.close();
}

TEST_F(PulseServer, UnknownSinkIsRefused) {
    zolWinMM driver("pulse:zol-no-such-sink");
    zolSpeaker speaker;
    EXPECT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_ERROR_INVALID);
}

// The list names the server's default and both sinks, null last, the same in C; each of them opens.
TEST_F(PulseServer, DeviceListNamesTheServersSinks) {
    const zolDeviceList list;
    std::vector<std::string> names;
    for (unsigned int i = 0; i < list.count(); ++i) {
        names.push_back(list.name(i));
        EXPECT_STRNE(list.description(i), "") << list.name(i);
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "pulse");
    EXPECT_EQ(names.back(), "null");
    for (const char* wanted : {"pulse:a", "pulse:b"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted << " is not listed";
    EXPECT_EQ(list.name(list.count()), nullptr);

    // Other tests add and remove sinks meanwhile: the ends and the sinks a and b stay.
    zolDeviceList* fromC = zolDeviceList_create();
    ASSERT_NE(fromC, nullptr);
    const unsigned int count = zolDeviceList_count(fromC);
    ASSERT_GE(count, 4u);
    EXPECT_STREQ(zolDeviceList_name(fromC, 0), "pulse");
    EXPECT_STREQ(zolDeviceList_description(fromC, 0), list.description(0));
    EXPECT_STREQ(zolDeviceList_name(fromC, count - 1), "null");
    EXPECT_EQ(zolDeviceList_name(fromC, count), nullptr);
    EXPECT_EQ(zolDeviceList_description(fromC, count), nullptr);
    zolDeviceList_destroy(fromC);

    for (const char* name : {"pulse", "pulse:a", "pulse:b", "null"}) {
        zolWinMM driver(name);
        zolSpeaker speaker;
        EXPECT_EQ(speaker.open(&driver, 44100, 16, true, 0, 4), ZOL_OK) << name;
        EXPECT_EQ(driver.onNullDevice(), std::string(name) == "null") << name;
        speaker.close();
    }
}

} // namespace

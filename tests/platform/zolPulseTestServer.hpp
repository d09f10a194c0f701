// The running sound server as the server tests use it: whether one answers, null sinks of
// their own (so that tests running at once do not hear each other), and a recorder of a
// sink's monitor.
#ifndef ZOL_PULSE_TEST_SERVER_HPP
#define ZOL_PULSE_TEST_SERVER_HPP

#include <fcntl.h>
#include <pulse/simple.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// True when `pactl info` gets an answer (scripts/lib/pulse.sh starts a server for CI).
inline bool zolPulseServerAnswers() { return system("pactl info > /dev/null 2>&1") == 0; }

// What a command printed, or "" when it failed.
inline std::string zolCommandOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string text;
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe)) text += chunk;
    return pclose(pipe) == 0 ? text : "";
}

// Records a source (a sink's monitor) as 16-bit stereo from construction until stop(), on
// server (null: the one PULSE_SERVER or the runtime folder names).
class zolPulseRecorder {
public:
    zolPulseRecorder(const std::string& source, unsigned int rate, const char* server = nullptr) {
        pa_sample_spec spec;
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = rate;
        spec.channels = 2;
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = chunkBytes;
        stream = pa_simple_new(server, "zol-test", PA_STREAM_RECORD, source.c_str(), "monitor", &spec, nullptr, &attr,
                               nullptr);
        if (stream) reader = std::thread([this] { read(); });
    }
    ~zolPulseRecorder() { stop(); }
    bool recording() const { return stream != nullptr; }
    // Ends the recording; the bytes are then in recorded.
    void stop() {
        running = false;
        if (reader.joinable()) reader.join();
        if (stream) pa_simple_free(stream);
        stream = nullptr;
    }

    std::vector<unsigned char> recorded;

private:
    static const unsigned int chunkBytes = 1024;
    void read() {
        unsigned char chunk[chunkBytes];
        while (running && pa_simple_read(stream, chunk, sizeof chunk, nullptr) == 0)
            recorded.insert(recorded.end(), chunk, chunk + sizeof chunk);
    }

    pa_simple* stream = nullptr;
    std::atomic<bool> running{true};
    std::thread reader;
};

// A null sink of this test's own, 16-bit stereo at rate, named zoltest-PID-TAG; unloaded at
// the end. An idle null sink renders two seconds of silence ahead, which it cannot take back
// when a stream comes (it rewinds only as far as its new, short latency): a stream would wait
// up to those two seconds before it plays. A recording of its monitor for as long as the sink
// lives asks for a short latency, so once the silence made ahead has run out, the sink plays
// as a card would.
class zolPulseTestSink {
public:
    zolPulseTestSink(const char* tag, unsigned int rate)
        : name("zoltest-" + std::to_string(getpid()) + "-" + tag),
          module(zolCommandOutput("pactl load-module module-null-sink sink_name=" + name +
                                  " format=s16le channels=2 rate=" + std::to_string(rate))),
          shortLatency(monitor(), rate) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    ~zolPulseTestSink() { unload(); }
    bool loaded() const { return !module.empty() && shortLatency.recording(); }
    // The sink goes, and with it every stream playing on it.
    void unload() {
        if (!module.empty()) zolCommandOutput("pactl unload-module " + module);
        module.clear();
    }
    std::string device() const { return "pulse:" + name; }
    std::string monitor() const { return name + ".monitor"; }

    const std::string name;

private:
    std::string module;
    zolPulseRecorder shortLatency;
};

// A server of this process's own, which a test may kill and start again: `pulseaudio` with
// one null sink, "private", reached through PULSE_SERVER while this lives (for this process
// and the pactl it runs). Started again, it makes its socket where the last one had it.
class zolPrivatePulseServer {
public:
    enum Start { now, later };
    explicit zolPrivatePulseServer(Start when = now) {
        char pattern[] = "/tmp/zol-private-pulse-XXXXXX";
        if (!mkdtemp(pattern)) return;
        folder = pattern;
        setenv("PULSE_SERVER", ("unix:" + socket()).c_str(), 1);
        if (when == now) start();
    }
    ~zolPrivatePulseServer() {
        kill();
        unsetenv("PULSE_SERVER");
        if (!folder.empty()) zolCommandOutput("rm -rf " + folder);
    }
    // Starts the server, and waits until it answers.
    void start() {
        if (folder.empty() || pid > 0) return;
        const std::string protocol = "module-native-protocol-unix socket=" + socket();
        pid = fork();
        if (pid == 0) {
            setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
                   "-L", "module-null-sink sink_name=private", "-L", protocol.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; pid > 0 && i < 100 && !zolPulseServerAnswers(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool answers() const { return pid > 0 && zolPulseServerAnswers(); }
    // The server dies at once, as a crashed one does.
    void kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    std::string socket() const { return folder + "/native"; }

    std::string folder;
    pid_t pid = -1;
};

#endif

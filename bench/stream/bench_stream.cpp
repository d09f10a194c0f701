// Streaming a three-minute stereo file, per codec: the bare library decoding it; zol's stream
// with the channel at volume 0 (the feeder's decoding and the ring, the mixer adding nothing);
// the stream mixed (feeder and mixer); with peers, SDL2_mixer's Mix_PlayMusic. CPU time is the
// process's (every thread). Then the peak resident memory of streaming each file, and of
// loading it whole as a sound, above an idle speaker's, each in a fresh process.
//   build/bench/stream/zol_bench_stream [--benchmark_filter=...]
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "speaker/zolSpeakerState.hpp"
#include "speaker/zolStreamFeeder.hpp"
#include "stream_workload.hpp"
#include "zol.hpp"
#include "zolBenchFlags.hpp"
#include "zolTestAccess.hpp"

extern char** environ;

namespace {

// The source: 3 minutes, two channels that differ, with noise, so that no encoder finds it easy.
const char* const sourceCommand =
    "sox -n -r 44100 -b 16 -c 2 '%s/source.wav' synth 180 sine 220-880 pinknoise remix 1v0.6,2v0.2 1v0.2,2v0.6 "
    "tremolo 3 40 vol 0.7";
struct Encoder {
    const char* codec;
    const char* file;
    const char* command; // %s twice: the folder
} const encoders[] = {
    {"vorbis", "music.ogg", "oggenc -Q -q 4 -o '%s/music.ogg' '%s/source.wav'"},
    {"opus", "music.opus", "opusenc --quiet --bitrate 128 '%s/source.wav' '%s/music.opus'"},
    {"flac", "music.flac", "flac -s -5 -o '%s/music.flac' '%s/source.wav'"},
    {"mp3", "music.mp3", "lame --quiet -b 192 '%s/source.wav' '%s/music.mp3'"},
};

bool run(const std::string& command) { return system(command.c_str()) == 0; }

std::string format(const char* pattern, const std::string& folder) {
    char line[1024];
    snprintf(line, sizeof line, pattern, folder.c_str(), folder.c_str());
    return line;
}

// Plays the file to its end through a render driver, topping the ring up before each block
// (faster than real time, the feeder thread alone would fall behind). The feeder thread is held,
// so that all the decoding is done on this thread, as it is on the feeder's when the output
// plays in real time: a decoder moved between two threads block by block costs more.
bool playStream(const StreamFile& file, unsigned int volume) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolStream stream;
    if (speaker.open(&driver, outputRate, 16, true, 1, 0) != ZOL_OK || stream.load(file.path.c_str()) != ZOL_OK)
        return false;
    zolChannel* channel = speaker.channel(speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL));
    if (!channel) return false;
    zolTestAccess::speakerState(speaker)->feeder.load()->held.store(true);
    channel->volume(volume);
    static unsigned char block[4096];
    while (channel->playing()) {
        speaker.feedStreams();
        driver.render(block, sizeof block);
    }
    speaker.close();
    return stream.underruns() == 0;
}

void zolFeeder(benchmark::State& state, StreamFile file) {
    for (auto _ : state)
        if (!playStream(file, 0)) state.SkipWithError("zol did not stream the file");
}

void zolMixed(benchmark::State& state, StreamFile file) {
    for (auto _ : state)
        if (!playStream(file, 64)) state.SkipWithError("zol did not stream the file");
}

void bare(benchmark::State& state, StreamFile file) {
    for (auto _ : state) {
        const uint64_t frames = decodeBare(file);
        if (frames < sourceSeconds * 44100 - 4096) state.SkipWithError("the library did not decode the file");
        benchmark::DoNotOptimize(frames);
    }
}

// Kilobytes of the process's resident set now, or at its peak.
long residentKb(const char* field) {
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    const size_t length = strlen(field);
    while (status && fgets(line, sizeof line, status))
        if (strncmp(line, field, length) == 0) kb = atol(line + length);
    if (status) fclose(status);
    return kb;
}

// In a fresh process: an idle open speaker's resident set, then the peak while the file
// streams (or lies loaded whole as a sound and plays a moment).
int measurePeak(const char* how, const char* path) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    if (speaker.open(&driver, outputRate, 16, true, 1, 1) != ZOL_OK) return 1;
    static unsigned char block[4096];
    driver.render(block, sizeof block);
    const long idle = residentKb("VmRSS:");
    if (strcmp(how, "stream") == 0) {
        if (!playStream({"", path}, 64)) return 1;
    } else {
        zolSound sound;
        if (sound.load(path, 0) != ZOL_OK || speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL) < 0) return 1;
        driver.render(block, sizeof block);
        speaker.stopSounds();
        driver.render(block, sizeof block);
    }
    printf("%ld %ld\n", idle, residentKb("VmHWM:"));
    return 0;
}

// The peak above idle, in kilobytes, from a child process; -1 when it failed.
long peakAboveIdle(const char* self, const char* how, const std::string& path) {
    int pipes[2];
    if (pipe(pipes) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    char* args[] = {const_cast<char*>(self), const_cast<char*>("--peak-memory"), const_cast<char*>(how),
                    const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[1]);
    char text[128] = {};
    const ssize_t got = spawned == 0 ? read(pipes[0], text, sizeof text - 1) : -1;
    close(pipes[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    long idle = 0, peak = 0;
    if (got <= 0 || status != 0 || sscanf(text, "%ld %ld", &idle, &peak) != 2) return -1;
    return peak - idle;
}

// Process CPU seconds of each benchmark by statistic ("min", "median").
class Summary : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<std::string, double>> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate)
                seconds[run.run_name.function_name][run.aggregate_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    double of(const std::string& name, const std::string& statistic) const {
        const auto r = seconds.find(name);
        if (r == seconds.end()) return -1;
        const auto s = r->second.find(statistic);
        return s == r->second.end() ? -1 : s->second;
    }
};

void registerAll(const StreamFile& file) {
    const auto add = [](const std::string& name, void (*play)(benchmark::State&, StreamFile), const StreamFile& f) {
        benchmark::RegisterBenchmark(name.c_str(), play, f)
            ->Iterations(1)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    };
    add(std::string("bare/") + file.codec, bare, file);
    add(std::string("zol_feeder/") + file.codec, zolFeeder, file);
    add(std::string("zol_stream/") + file.codec, zolMixed, file);
#ifdef ZOL_BENCH_PEERS
    registerSdlMixer(file);
#endif
}

void printTable(const Summary& s, const std::vector<StreamFile>& files, const std::string& statistic) {
    printf("\nProcess CPU ms per second of audio (%s of repetitions), 3-minute 44.1 kHz stereo file, output 44100 Hz\n"
           "%-7s %-8s %-11s %-11s %-10s %-16s %-16s\n",
           statistic.c_str(), "codec", "bare", "zol feeder", "zol stream", "SDL2_mixer", "feeder / bare", "stream / SDL");
    for (const StreamFile& f : files) {
        const std::string c = f.codec;
        const double bareMs = s.of("bare/" + c, statistic) * 1000 / sourceSeconds;
        const double feeder = s.of("zol_feeder/" + c, statistic) * 1000 / sourceSeconds;
        const double mixed = s.of("zol_stream/" + c, statistic) * 1000 / sourceSeconds;
        const double sdl = s.of("sdl_mixer/" + c, statistic) * 1000 / sourceSeconds;
        if (bareMs <= 0 || feeder <= 0 || mixed <= 0) continue; // filtered out
        printf("%-7s %-8.3f %-11.3f %-11.3f ", f.codec, bareMs, feeder, mixed);
        if (sdl > 0)
            printf("%-10.3f", sdl);
        else
            printf("%-10s", "-");
        printf(" x%-15.3f", feeder / bareMs);
        if (sdl > 0) printf(" x%-15.3f", mixed / sdl);
        printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--peak-memory") == 0) return measurePeak(argv[2], argv[3]);
    char folderTemplate[] = "/tmp/zol-bench-stream-XXXXXX";
    const char* made = mkdtemp(folderTemplate);
    if (!made) return 1;
    const std::string folder = made;
    std::vector<StreamFile> files;
    fprintf(stderr, "making the files in %s\n", folder.c_str());
    if (!run(format(sourceCommand, folder))) return 1;
    for (const Encoder& e : encoders) {
        if (!run(format(e.command, folder))) return 1;
        files.push_back({e.codec, folder + "/" + e.file});
    }
    for (const StreamFile& f : files) registerAll(f);
    initializeWithRepetitions(argc, argv, true);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    for (const char* statistic : {"min", "median"}) printTable(summary, files, statistic);

    printf("\nPeak resident memory above an idle speaker's, KB (a fresh process each)\n%-7s %-9s %-12s\n", "codec",
           "streamed", "loaded whole");
    for (const StreamFile& f : files)
        printf("%-7s %-9ld %-12ld\n", f.codec, peakAboveIdle(argv[0], "stream", f.path),
               peakAboveIdle(argv[0], "sound", f.path));
    benchmark::Shutdown();
    run("rm -rf '" + folder + "'");
    return 0;
}

// Module playing speed: zol's replay against libxmp and libopenmpt (when built with them) on
// one minute of the same songs; ends with a table of CPU time per second of audio.
//   build/bench/music/zol_bench_music [--benchmark_filter=...]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "music_workload.hpp"
#include "zol.hpp"
#include "zolBenchFlags.hpp"

namespace {

std::vector<unsigned char> readModule(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 4-track M.K. song with each row's four cells repeated: an 8CHN module of the same song.
std::vector<unsigned char> twiceTheTracks(const std::vector<unsigned char>& mk) {
    const size_t header = 1084, rowBytes = 16, patternBytes = 64 * rowBytes;
    unsigned int patterns = 0;
    for (size_t order = 0; order < 128; ++order) patterns = std::max(patterns, mk[952 + order] + 1u);
    std::vector<unsigned char> wide(mk.begin(), mk.begin() + header);
    std::copy_n("8CHN", 4, wide.begin() + 1080);
    for (size_t row = 0; row < patterns * 64u; ++row) {
        const auto cells = mk.begin() + static_cast<long>(header + row * rowBytes);
        wide.insert(wide.end(), cells, cells + rowBytes);
        wide.insert(wide.end(), cells, cells + rowBytes);
    }
    wide.insert(wide.end(), mk.begin() + static_cast<long>(header + patterns * patternBytes), mk.end());
    return wide;
}

void renderZol(benchmark::State& state, const MusicWorkload* w) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    std::vector<unsigned char> image = w->image; // played in place, as a host's embedded module
    speaker.quality(w->linear ? ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_INTERPOLATE : 0);
    if (speaker.open(&driver, outputRate, 16, true, 1, 0) != ZOL_OK ||
        music.load(image.data(), static_cast<unsigned int>(image.size()), 0) != ZOL_OK ||
        speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_REPLAY) < 0) {
        state.SkipWithError("zol does not play the module");
        return;
    }
    renderMinutes(state, [&](short* out, unsigned int frames) {
        driver.render(reinterpret_cast<unsigned char*>(out), static_cast<int>(frames * 4));
    });
    speaker.close();
}

// Keeps each benchmark's CPU time per iteration by statistic ("min", "median", or "" for a
// single run) while the console shows everything.
class Summary : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<std::string, double>> seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string statistic = run.run_type == Run::RT_Aggregate ? run.aggregate_name : "";
            seconds[run.run_name.function_name][statistic] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // CPU milliseconds per second of audio, or a negative number when not measured.
    double msPerAudioSecond(const std::string& name, const std::string& statistic) const {
        const auto r = seconds.find(name);
        if (r == seconds.end()) return -1;
        auto s = r->second.find(statistic);
        if (s == r->second.end()) s = r->second.find("");
        return s == r->second.end() ? -1 : s->second * 1000.0 / secondsPerIteration;
    }
};

void printTable(const Summary& s, const std::vector<MusicWorkload>& workloads, const std::string& statistic) {
    const char* peers[] = {"libxmp", "libopenmpt"};
    std::printf("\nCPU ms per second of audio (%s of repetitions), 44100 Hz 16-bit stereo; x = peer / zol\n",
                statistic.c_str());
    std::printf("%-12s %-9s %-20s %-20s\n", "module", "zol", peers[0], peers[1]);
    for (const MusicWorkload& w : workloads) {
        const double zol = s.msPerAudioSecond(benchmarkName("zol", w), statistic);
        if (zol > 0)
            std::printf("%-12s %-9.4f", w.name, zol);
        else
            std::printf("%-12s %-9s", w.name, "-");
        for (const char* peer : peers) {
            const double other = s.msPerAudioSecond(benchmarkName(peer, w), statistic);
            if (other > 0 && zol > 0)
                std::printf(" %-9.4f x%-9.2f", other, other / zol);
            else if (other > 0)
                std::printf(" %-9.4f %-10s", other, "");
            else
                std::printf(" %-20s", "-");
        }
        std::printf("\n");
    }
}

} // namespace

benchmark::internal::Benchmark* withStatistics(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

int main(int argc, char** argv) {
    const std::vector<unsigned char> fourTracks = readModule(ZOL_BENCH_MODULE);
    if (fourTracks.size() < 1084) {
        std::fprintf(stderr, "cannot read %s\n", ZOL_BENCH_MODULE);
        return 1;
    }
    const std::vector<unsigned char> eightTracks = twiceTheTracks(fourTracks);
    const std::vector<unsigned char> s3m = readModule(ZOL_BENCH_S3M), xm = readModule(ZOL_BENCH_XM);
    if (s3m.size() < 96 || xm.size() < 336) {
        std::fprintf(stderr, "cannot read %s or %s\n", ZOL_BENCH_S3M, ZOL_BENCH_XM);
        return 1;
    }
    std::vector<MusicWorkload> workloads = {
        {"4-track", fourTracks, false},    {"8-track", eightTracks, false}, {"s3m-8", s3m, false},
        {"xm-8", xm, false},               {"4-track+lin", fourTracks, true}, {"8-track+lin", eightTracks, true},
        {"s3m-8+lin", s3m, true},          {"xm-8+lin", xm, true}};
    const std::vector<unsigned char> realXm = readModule(ZOL_BENCH_REAL_XM);
    if (realXm.size() >= 336) {
        workloads.push_back({"xm-32", realXm, false});
        workloads.push_back({"xm-32+lin", realXm, true});
    } else {
        std::fprintf(stderr, "%s not found (Debian's criticalmass-data): the real XM is left out\n", ZOL_BENCH_REAL_XM);
    }
    for (const MusicWorkload& w : workloads) {
        withStatistics(benchmark::RegisterBenchmark(benchmarkName("zol", w).c_str(), renderZol, &w));
#ifdef ZOL_BENCH_PEERS
        registerLibxmp(w);
        registerLibopenmpt(w);
#endif
    }

    initializeWithRepetitions(argc, argv, true);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    for (const char* statistic : {"min", "median"}) printTable(summary, workloads, statistic);
    benchmark::Shutdown();
    return 0;
}

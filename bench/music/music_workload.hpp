// The work every engine of the music benchmark does: one minute of a module's song, rendered to
// 44100 Hz 16-bit stereo in blocks of about 30 ms as the refill thread renders them, nearest
// sample (no interpolation), no volume ramping, no filters; or with linear interpolation (zol's
// quality mode, exact pitch and linear). The 4-track module is a real one
// (tests/speaker/fixtures/peers/area5-game.mod, Debian's tecnoballz-data); the 8-track one is
// the same song with every row's cells twice over, "8CHN", so twice the voices play; the S3M and
// the XM are that 8-track song written as Scream Tracker 3 and FastTracker 2 modules
// (area5-game-8ch.s3m and area5-game-ft2.xm, made by tests/speaker/fixtures/peers/make-s3m.py
// and make-xm.py). "xm-32" is a real FastTracker 2 song of 32 tracks, Critical Mass's
// lg-criti.xm (Debian's criticalmass-data), when it is installed.
#ifndef ZOL_BENCH_MUSIC_WORKLOAD_HPP
#define ZOL_BENCH_MUSIC_WORKLOAD_HPP

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

constexpr unsigned int outputRate = 44100;
constexpr unsigned int secondsPerIteration = 60;
constexpr unsigned int framesPerBlock = 1322; // 30 ms, a whole number of 8-byte steps

struct MusicWorkload {
    const char* name; // "4-track", "8-track", "s3m-8", "xm-8", "xm-32", and "+lin" for interpolation
    std::vector<unsigned char> image;
    bool linear;
};

inline std::string benchmarkName(const char* engine, const MusicWorkload& w) {
    return std::string(engine) + "/" + w.name;
}

// Renders secondsPerIteration of audio per iteration through block(out, frames), which fills
// frames of interleaved 16-bit stereo.
template <typename Block>
void renderMinutes(benchmark::State& state, Block block) {
    std::vector<short> out(framesPerBlock * 2);
    for (auto _ : state) {
        for (unsigned int done = 0; done < secondsPerIteration * outputRate; done += framesPerBlock) {
            block(out.data(), framesPerBlock);
            benchmark::DoNotOptimize(out.data());
        }
    }
}

// Milliseconds, and the minimum beside the usual statistics of repetitions.
benchmark::internal::Benchmark* withStatistics(benchmark::internal::Benchmark* b);

// The peers register their benchmark for a workload here (when built with them).
void registerLibxmp(const MusicWorkload& w);
void registerLibopenmpt(const MusicWorkload& w);

#endif

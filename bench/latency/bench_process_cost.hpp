// What an audio engine's own threads cost the process while the calling thread sleeps: CPU
// time and wake-ups (voluntary context switches, one per return from a wait) per second.
#ifndef ZOL_BENCH_PROCESS_COST_HPP
#define ZOL_BENCH_PROCESS_COST_HPP

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

struct ProcessCost {
    double cpuMsPerSecond;
    double wakeupsPerSecond;
};

inline double cpuMs(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The caller's single sleep is one wake-up of its own, taken off.
inline ProcessCost measureWhileSleeping(double seconds) {
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    getrusage(RUSAGE_SELF, &after);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {(cpuMs(after) - cpuMs(before)) / elapsed,
            static_cast<double>(after.ru_nvcsw - before.ru_nvcsw - 1) / elapsed};
}

// Seconds each measurement window lasts.
constexpr double idleWindowSeconds = 3.0;

inline void reportCost(benchmark::State& state, const ProcessCost& cost, double blocksPerSecond) {
    state.counters["cpu_ms_per_s"] = cost.cpuMsPerSecond;
    state.counters["wakeups_per_s"] = cost.wakeupsPerSecond;
    if (blocksPerSecond > 0) state.counters["wakeups_per_block"] = cost.wakeupsPerSecond / blocksPerSecond;
}

#endif

// Google Benchmark set up with repetitions by default: other work on the machine shows up as
// spread, and the summaries take medians and minima. Flags given on the command line come later
// and win.
#ifndef ZOL_BENCH_FLAGS_HPP
#define ZOL_BENCH_FLAGS_HPP

#include <benchmark/benchmark.h>

#include <vector>

inline void initializeWithRepetitions(int argc, char** argv, bool aggregatesOnly) {
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, repetitions);
    if (aggregatesOnly) args.insert(args.begin() + 2, aggregates);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

#endif

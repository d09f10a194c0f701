// The files bench/stream plays, and the ways of playing them that it compares.
#ifndef ZOL_BENCH_STREAM_WORKLOAD_HPP
#define ZOL_BENCH_STREAM_WORKLOAD_HPP

#include <benchmark/benchmark.h>

#include <stdint.h>

#include <string>

struct StreamFile {
    const char* codec; // "vorbis", "opus", "flac", "mp3"
    std::string path;
};

const unsigned int outputRate = 44100;
const double sourceSeconds = 180;

// The file decoded to its end with the codec's own library, 16-bit as zol asks it; frames.
uint64_t decodeBare(const StreamFile& file);

#ifdef ZOL_BENCH_PEERS
void registerSdlMixer(const StreamFile& file);
#endif

#endif

// Decoding MS-ADPCM as a load from memory does it: the blocks of about 1 MB of data, in the
// block sizes ffmpeg and sox write at 22050 Hz. Reported as MB of input per second.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "zol.hpp"
#include "zolWaveImage.hpp"

namespace {

const size_t targetBytes = 1 << 20;

// Whole blocks of random codes, each header naming one of the seven pairs.
zolWave::Bytes adpcmData(unsigned int channels, unsigned int blockAlign) {
    zolWave::Bytes data = zolWave::pattern(targetBytes / blockAlign * blockAlign, channels);
    for (size_t block = 0; block < data.size(); block += blockAlign) {
        for (unsigned int c = 0; c < channels; ++c) data[block + c] %= 7;
    }
    return data;
}

void BM_DecodeMsAdpcm(benchmark::State& state) {
    const unsigned int channels = static_cast<unsigned int>(state.range(0));
    const unsigned int blockAlign = static_cast<unsigned int>(state.range(1));
    const unsigned int samplesPerBlock = (blockAlign - 7 * channels) * 2 / channels + 2;
    const zolWave::Bytes data = adpcmData(channels, blockAlign);
    zolWave::Bytes image = zolWave::image({zolWave::chunk("fmt ", zolWave::adpcmFormat(channels, 22050, blockAlign,
                                                                                     samplesPerBlock)),
                                           zolWave::chunk("data", data)});
    zolSound sound;
    for (auto _ : state) {
        const int result = sound.load(image.data(), static_cast<unsigned int>(image.size()), 0);
        if (result != 0) state.SkipWithError("the image did not load");
        benchmark::DoNotOptimize(sound.frames());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    state.counters["frames"] = sound.frames();
}

BENCHMARK(BM_DecodeMsAdpcm)
    ->ArgNames({"channels", "blockAlign"})
    ->Args({1, 256})
    ->Args({1, 512})
    ->Args({2, 512})
    ->Args({2, 1024})
    ->Unit(benchmark::kMicrosecond);

// The file named by ZOL_BENCH_ADPCM_FILE (MS-ADPCM or IMA ADPCM), decoded as a memory load:
// compare_ffmpeg.sh runs this and ffmpeg's decoder on one file.
void BM_DecodeAdpcmFile(benchmark::State& state) {
    const char* path = getenv("ZOL_BENCH_ADPCM_FILE");
    if (!path) {
        state.SkipWithError("set ZOL_BENCH_ADPCM_FILE to an ADPCM WAVE file");
        return;
    }
    std::ifstream file(path, std::ios::binary);
    zolWave::Bytes image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    zolSound sound;
    for (auto _ : state) {
        if (sound.load(image.data(), static_cast<unsigned int>(image.size()), 0) != 0) {
            state.SkipWithError("the file did not load");
            return;
        }
        benchmark::DoNotOptimize(sound.frames());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
    state.counters["frames"] = sound.frames();
}

BENCHMARK(BM_DecodeAdpcmFile)->Unit(benchmark::kMillisecond);

} // namespace

// SDL2_mixer on the same work. It mixes on SDL's audio thread, here the disk driver writing to
// /dev/null with no delay; the cost is that thread's CPU time between post-mix callbacks.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "bench_workload.hpp"

namespace {
constexpr int chunkFrames = 1024;
constexpr int mixesPerIteration = 8;
constexpr unsigned int slots = 64;

std::atomic<unsigned int> mixes(0);
std::atomic<int64_t> cpuAtMix[slots];

int64_t threadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void afterMix(void*, Uint8*, int) {
    const unsigned int n = mixes.load(std::memory_order_relaxed) + 1;
    cpuAtMix[n % slots].store(threadCpuNs(), std::memory_order_relaxed);
    mixes.store(n, std::memory_order_release);
}

unsigned int waitForMix(unsigned int n) {
    while (mixes.load(std::memory_order_acquire) < n) std::this_thread::sleep_for(std::chrono::microseconds(20));
    return n;
}

void putLe(std::vector<unsigned char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::vector<unsigned char> waveImage(const Workload& w, unsigned int voice) {
    const unsigned int bits = w.sourceBits;
    const std::vector<unsigned char> samples = sourceSamples(w, voice);
    std::vector<unsigned char> image;
    const char* riff = "RIFF";
    image.insert(image.end(), riff, riff + 4);
    putLe(image, static_cast<uint32_t>(36 + samples.size()), 4);
    const char* fmt = "WAVEfmt ";
    image.insert(image.end(), fmt, fmt + 8);
    putLe(image, 16, 4);
    putLe(image, 1, 2);
    putLe(image, 1, 2);
    putLe(image, sourceRate, 4);
    putLe(image, sourceRate * bits / 8, 4);
    putLe(image, bits / 8, 2);
    putLe(image, bits, 2);
    const char* data = "data";
    image.insert(image.end(), data, data + 4);
    putLe(image, static_cast<uint32_t>(samples.size()), 4);
    image.insert(image.end(), samples.begin(), samples.end());
    return image;
}

void quiet(void*, int, SDL_LogPriority, const char*) {}

void mixSdl(benchmark::State& state, Workload w) {
    // The disk driver announces itself on every open.
    SDL_LogSetOutputFunction(quiet, nullptr);
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(static_cast<int>(w.outputRate), AUDIO_S16LSB, 2, chunkFrames) != 0) {
        state.SkipWithError("SDL2_mixer did not open the disk audio driver");
        return;
    }
    Mix_AllocateChannels(static_cast<int>(w.voices));
    std::vector<Mix_Chunk*> chunks;
    for (unsigned int v = 0; v < w.voices; ++v) {
        const std::vector<unsigned char> image = waveImage(w, v);
        // Converted to the output format here, at load, as SDL2_mixer always does.
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(image.data(), static_cast<int>(image.size())), 1);
        chunks.push_back(chunk);
        const int channel = static_cast<int>(v);
        Mix_Volume(channel, static_cast<int>(voiceVolume(v) * 2));
        Mix_SetPanning(channel, static_cast<Uint8>(255 - voicePan(v)), static_cast<Uint8>(voicePan(v)));
        Mix_PlayChannel(channel, chunk, -1);
    }
    Mix_SetPostMix(afterMix, nullptr);
    unsigned int mark = waitForMix(mixes.load() + 4);
    for (auto _ : state) {
        const unsigned int first = waitForMix(mark + 1);
        mark = waitForMix(first + mixesPerIteration);
        const int64_t ns = cpuAtMix[mark % slots].load() - cpuAtMix[first % slots].load();
        state.SetIterationTime(static_cast<double>(ns) * 1e-9);
    }
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
} // namespace

void registerSdlMixer(const Workload& w) {
    const std::string name = workloadName("sdl2_mixer", w);
    noteAudioPerIteration(name, static_cast<double>(chunkFrames) * mixesPerIteration / w.outputRate);
    withStatistics(benchmark::RegisterBenchmark(name.c_str(), mixSdl, w))->UseManualTime();
}

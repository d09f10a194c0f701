// SDL2_mixer's Mix_PlayMusic on the same files: it decodes and mixes on SDL's audio thread,
// here the disk driver writing to /dev/null with no delay, so a pass takes the time it costs.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "stream_workload.hpp"

namespace {

void quiet(void*, int, SDL_LogPriority, const char*) {}

void playSdl(benchmark::State& state, StreamFile file) {
    SDL_LogSetOutputFunction(quiet, nullptr); // the disk driver announces itself on every open
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(outputRate, AUDIO_S16LSB, 2, 1024) != 0) {
        state.SkipWithError("SDL2_mixer did not open the disk audio driver");
        return;
    }
    Mix_Music* music = Mix_LoadMUS(file.path.c_str());
    if (!music) {
        state.SkipWithError("SDL2_mixer does not load the file");
    } else {
        for (auto _ : state) {
            Mix_PlayMusic(music, 0); // once
            while (Mix_PlayingMusic()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Mix_FreeMusic(music);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace

void registerSdlMixer(const StreamFile& file) {
    benchmark::RegisterBenchmark((std::string("sdl_mixer/") + file.codec).c_str(), playSdl, file)
        ->Iterations(1)
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

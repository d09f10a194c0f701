// SDL2_mixer on SDL's own pulseaudio driver, measured as zol is in bench_pulse_latency.cpp.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "bench_process_cost.hpp"
#include "pulse_onsets.hpp"

namespace {

void pulseStartSdlMixer(benchmark::State& state, int chunkFrames) {
    SDL_setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    std::vector<Sint16> frames(2 * 8, 12000);
    for (auto _ : state) {
        PulseOnsets onsets;
        if (!onsets.recording() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudio(PulseOnsets::rate, AUDIO_S16LSB, 2, chunkFrames) != 0) {
            state.SkipWithError("SDL2_mixer did not open its pulseaudio driver");
            return;
        }
        Mix_Chunk* click = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(frames.data()),
                                             static_cast<Uint32>(frames.size() * sizeof(Sint16)));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        measurePulseStarts(state, onsets, 200, chunkFrames * 1000000 / static_cast<int>(PulseOnsets::rate),
                           [&] { Mix_PlayChannel(-1, click, 0); });
        Mix_HaltChannel(-1);
        Mix_FreeChunk(click);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}
BENCHMARK_CAPTURE(pulseStartSdlMixer, chunk_256, 256)
    ->Name("pulseStartPeer/SDL2_mixer_pulseaudio_256")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pulseStartSdlMixer, chunk_1024, 1024)
    ->Name("pulseStartPeer/SDL2_mixer_pulseaudio_1024")->Iterations(1)->Unit(benchmark::kMillisecond);

// What SDL2_mixer open on the server costs while nothing plays, measured as pulseIdleZol is:
// SDL keeps its stream fed with silence.
void pulseIdleSdlMixer(benchmark::State& state, int chunkFrames) {
    SDL_setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    for (auto _ : state) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            Mix_OpenAudio(PulseOnsets::rate, AUDIO_S16LSB, 2, chunkFrames) != 0) {
            state.SkipWithError("SDL2_mixer did not open its pulseaudio driver");
            return;
        }
        Mix_AllocateChannels(8);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500 + 400));
        const double chunksPerSecond = static_cast<double>(PulseOnsets::rate) / chunkFrames;
        reportCost(state, measureWhileSleeping(idleWindowSeconds), chunksPerSecond);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}
BENCHMARK_CAPTURE(pulseIdleSdlMixer, chunk_256, 256)
    ->Name("pulseIdlePeer/SDL2_mixer_pulseaudio_256")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pulseIdleSdlMixer, chunk_1024, 1024)
    ->Name("pulseIdlePeer/SDL2_mixer_pulseaudio_1024")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

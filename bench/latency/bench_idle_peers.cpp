// SDL2_mixer and OpenAL Soft open with nothing playing, on their silent drivers (SDL's dummy
// driver, OpenAL Soft's null backend), measured as zol's idle speaker is.
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <stdlib.h>

#include "bench_process_cost.hpp"

namespace {

void quiet(void*, int, SDL_LogPriority, const char*) {}

// 44100 Hz stereo in chunks of 1024 frames, as zol's idle speaker is opened.
void idleSdlMixer(benchmark::State& state) {
    SDL_LogSetOutputFunction(quiet, nullptr);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0) {
            state.SkipWithError("SDL2_mixer did not open the dummy audio driver");
            return;
        }
        Mix_AllocateChannels(8);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reportCost(state, measureWhileSleeping(idleWindowSeconds), 44100.0 / 1024);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}
BENCHMARK(idleSdlMixer)->Name("idlePeer/SDL2_mixer_dummy_1024")->Iterations(1)->Unit(benchmark::kMillisecond);

// OpenAL Soft reads ALSOFT_DRIVERS when it first opens a device.
void idleOpenAl(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (auto _ : state) {
        ALCdevice* device = alcOpenDevice(nullptr);
        ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
        if (!context) {
            if (device) alcCloseDevice(device);
            state.SkipWithError("OpenAL Soft did not open its null backend");
            return;
        }
        alcMakeContextCurrent(context);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reportCost(state, measureWhileSleeping(idleWindowSeconds), 0);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
}
BENCHMARK(idleOpenAl)->Name("idlePeer/OpenAL_Soft_null")->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

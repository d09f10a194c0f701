// The cost of fades: 32 looping voices mixed with every voice fading at once, against the same
// voices at a steady volume, rendered in turns within each iteration so that both see the same
// machine. The counter "fading/steady" is the ratio of the two costs.
//   build/bench/mixer/zol_bench_fades
#include <chrono>
#include <memory>
#include <vector>

#include "bench_workload.hpp"
#include "zolBenchFlags.hpp"
#include "zolTestAccess.hpp"

namespace {
struct Voices {
    zolRenderDriver driver;
    zolSpeaker speaker;
    std::vector<std::vector<unsigned char>> samples;
    std::vector<std::unique_ptr<zolSound>> sounds;

    explicit Voices(const Workload& w) {
        speaker.open(&driver, w.outputRate, 16, true, 0, w.voices);
        for (unsigned int v = 0; v < w.voices; ++v) {
            samples.push_back(sourceSamples(w, v));
            sounds.emplace_back(new zolSound());
            zolSound& sound = *sounds.back();
            zolTestAccess::setPcm(sound, samples.back().data(), soundFrames(w, v), w.sourceBits == 8, false, sourceRate);
            sound.loop(true);
            sound.volume(voiceVolume(v));
            sound.pan(voicePan(v));
            speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
        }
    }
    // Every voice that reached its fade's end turns back, so that fades run all the time.
    void keepFading(unsigned int ms) {
        for (unsigned int c = 0; c < speaker.maxChannelSounds(); ++c) {
            zolChannel& channel = *speaker.channel(static_cast<int>(c));
            const unsigned int level = channel.volume();
            if (level == 0) channel.fadeTo(64, ms);
            else if (level == 64 || zolTestAccess::volumeLevel(channel) == level) channel.fadeTo(0, ms);
        }
    }
};

void mixFading(benchmark::State& state, unsigned int fadeMs) {
    const Workload w = {32, 16, 44100, Shape::drifting, Resampler::nearest};
    Voices steady(w);
    Voices fading(w);
    for (unsigned int c = 0; c < w.voices; ++c) fading.speaker.channel(static_cast<int>(c))->fadeTo(0, fadeMs);
    std::vector<unsigned char> out(framesPerRender(w) * 4);
    double steadySeconds = 0;
    double fadingSeconds = 0;
    auto time = [&](Voices& voices) {
        const auto start = std::chrono::steady_clock::now();
        voices.driver.render(out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        steadySeconds += time(steady);
        fadingSeconds += time(fading);
        state.PauseTiming();
        fading.keepFading(fadeMs);
        state.ResumeTiming();
    }
    const double renders = static_cast<double>(state.iterations());
    state.counters["steady_us"] = steadySeconds / renders * 1e6;
    state.counters["fading_us"] = fadingSeconds / renders * 1e6;
    state.counters["fading/steady"] = fadingSeconds / steadySeconds;
}
} // namespace

int main(int argc, char** argv) {
    // A de-click ramp, a short fade and a long one; 30 ms blocks at 44.1 kHz.
    for (unsigned int ms : {5u, 50u, 1000u})
        benchmark::RegisterBenchmark(("fades/voices:32/ms:" + std::to_string(ms)).c_str(), mixFading, ms)
            ->Unit(benchmark::kMicrosecond);
    initializeWithRepetitions(argc, argv, false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

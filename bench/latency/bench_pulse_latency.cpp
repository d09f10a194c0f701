// How soon a started sound is heard through the sound server: playSound returning to the
// click reaching the default sink's monitor, for 4 blocks of 5 ms and the default ring
// (6 blocks of 30 ms), beside SDL2_mixer on SDL's own pulseaudio driver (with
// -DZOL_BENCH_PEERS=ON). Needs a running server whose default sink can be recorded, such as
// the one scripts/lib/pulse.sh starts (null sinks).
#include <benchmark/benchmark.h>

#include "bench_process_cost.hpp"
#include "pulse_onsets.hpp"
#include "zol.hpp"
#include "zolWaveImage.hpp"

namespace {

// frames of 16-bit mono at the output rate.
zolWave::Bytes clickImage(int frames = 8) {
    zolWave::Bytes samples;
    for (int i = 0; i < frames; ++i) zolWave::put16(samples, 12000);
    return zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(1, PulseOnsets::rate, 16)),
                           zolWave::chunk("data", samples)});
}

void pulseStartZol(benchmark::State& state, unsigned int blockMs, int bufferMs) {
    zolWave::Bytes image = clickImage();
    zolSound click;
    click.load(image.data(), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY);
    for (auto _ : state) {
        PulseOnsets onsets;
        zolWinMM device("pulse", blockMs);
        zolSpeaker speaker;
        speaker.bufferLength(bufferMs);
        if (!onsets.recording() || speaker.open(&device, PulseOnsets::rate, 16, true, 0, 2) != ZOL_OK) {
            state.SkipWithError("no sound server to play and record on");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        measurePulseStarts(state, onsets, 200, static_cast<int>(blockMs) * 1000,
                           [&] { speaker.playSound(&click, ZOL_PLAY_ANY_CHANNEL); });
        state.counters["ring_ms"] = speaker.bufferLengthInForce();
        state.counters["underruns"] = device.underruns();
        speaker.close();
    }
}
BENCHMARK_CAPTURE(pulseStartZol, blocks_4x5ms, 5, 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pulseStartZol, default_6x30ms, 30, 180)->Iterations(1)->Unit(benchmark::kMillisecond);

// With the idle pause on (50 ms): each click starts once the output has paused again, so it
// measures the wake-up and the server's restart; 40 starts. A stream that starts again is
// mixed in by rewinding the sink over frames it rendered ahead, which a null sink's monitor
// has passed on already: the click's first frames can miss the recording (a card would play
// them), so the click lasts 20 ms here, and its onset is where the recording first has it.
void pulseStartZolAfterIdle(benchmark::State& state, unsigned int blockMs, int bufferMs) {
    zolWave::Bytes image = clickImage(PulseOnsets::rate / 50);
    zolSound click;
    click.load(image.data(), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY);
    const unsigned int idleMs = 50;
    for (auto _ : state) {
        PulseOnsets onsets;
        zolWinMM device("pulse", blockMs);
        zolSpeaker speaker;
        speaker.bufferLength(bufferMs);
        speaker.idleSuspend(idleMs);
        if (!onsets.recording() || speaker.open(&device, PulseOnsets::rate, 16, true, 0, 2) != ZOL_OK) {
            state.SkipWithError("no sound server to play and record on");
            return;
        }
        const auto paused = std::chrono::milliseconds(idleMs + bufferMs + 2 * blockMs + 100);
        measurePulseStarts(state, onsets, 40, static_cast<int>(blockMs) * 1000, [&] {
            std::this_thread::sleep_for(paused);
            speaker.playSound(&click, ZOL_PLAY_ANY_CHANNEL);
        });
        state.counters["ring_ms"] = speaker.bufferLengthInForce();
        speaker.close();
    }
}
BENCHMARK_CAPTURE(pulseStartZolAfterIdle, blocks_4x5ms, 5, 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pulseStartZolAfterIdle, default_6x30ms, 30, 180)->Iterations(1)->Unit(benchmark::kMillisecond);

// What an open speaker on the server costs while nothing plays: running, and after the idle
// pause (100 ms) has stopped the output.
void pulseIdleZol(benchmark::State& state, unsigned int blockMs, int bufferMs, bool idleSuspend) {
    for (auto _ : state) {
        zolWinMM device("pulse", blockMs);
        zolSpeaker speaker;
        speaker.bufferLength(bufferMs);
        if (idleSuspend) speaker.idleSuspend(100);
        if (speaker.open(&device, PulseOnsets::rate, 16, true, 0, 8) != ZOL_OK || device.onNullDevice()) {
            state.SkipWithError("no sound server to play on");
            return;
        }
        // An idle null sink renders two seconds ahead before it takes a new stream's frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500 + 100 + bufferMs + 300));
        reportCost(state, measureWhileSleeping(idleWindowSeconds), 1000.0 / blockMs);
        speaker.close();
    }
}
BENCHMARK_CAPTURE(pulseIdleZol, running_6x30ms, 30, 180, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pulseIdleZol, suspended_6x30ms, 30, 180, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pulseIdleZol, running_4x5ms, 5, 20, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pulseIdleZol, suspended_4x5ms, 5, 20, true)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();

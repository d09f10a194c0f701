// How soon a started sound is heard through the sound server: playSound returning to the
// click reaching the default sink's monitor, for 4 blocks of 5 ms and the default ring
// (6 blocks of 30 ms), beside SDL2_mixer on SDL's own pulseaudio driver (with
// -DZOL_BENCH_PEERS=ON). Needs a running server whose default sink can be recorded, such as
// the one scripts/lib/pulse.sh starts (null sinks).
#include <benchmark/benchmark.h>

#include "pulse_onsets.hpp"
#include "zol.hpp"
#include "zolWaveImage.hpp"

namespace {

// 8 frames of 16-bit mono at the output rate.
zolWave::Bytes clickImage() {
    zolWave::Bytes samples;
    for (int i = 0; i < 8; ++i) zolWave::put16(samples, 12000);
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

} // namespace
BENCHMARK_MAIN();

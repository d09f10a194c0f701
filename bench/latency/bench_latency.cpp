// How soon a sound is heard and what an open speaker costs, on the null device:
// - start: playSound returning to the sound's first frame leaving the null device, over 1000
//   starts at random moments (median, 99th percentile, worst), for 4 blocks of 5 ms and for
//   the default ring (6 blocks of 30 ms);
//   and, with the idle pause on, for starts after the output has stopped (40 of them);
// - idle: CPU time and wake-ups per second of an open speaker with nothing playing, next to
//   SDL2_mixer and OpenAL Soft idle (with -DZOL_BENCH_PEERS=ON), on the null device a failed
//   device went on on, and once the idle pause has stopped the output;
// - playing: 8 looping voices on the null device against mixing the same second offline.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <vector>

#include "bench_process_cost.hpp"
#include "platform/linux/zolWaveSink.hpp"
#include "zol.hpp"
#include "zolWaveImage.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const unsigned int outputRate = 22050;

// The null device, noting when each block that starts a sound after silence begins to play.
class OnsetLog {
public:
    void note(Clock::time_point at) {
        std::lock_guard<std::mutex> lock(mutex);
        onsets.push_back(at);
        grew.notify_all();
    }
    bool waitFor(size_t count, Clock::time_point& at) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!grew.wait_for(lock, std::chrono::seconds(2), [&] { return onsets.size() >= count; })) return false;
        at = onsets[count - 1];
        return true;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        onsets.clear();
    }

private:
    std::mutex mutex;
    std::condition_variable grew;
    std::vector<Clock::time_point> onsets;
};

OnsetLog onsetLog;

// The null device says when each block starts, at the moment a card would start it.
class StampWatcher : public zolBlockWatcher {
public:
    explicit StampWatcher(unsigned int frameBytes) : frameBytes(frameBytes) {}

    void starts(const unsigned char* data, unsigned int bytes, Clock::time_point start) override {
        for (unsigned int offset = 0; offset < bytes; offset += frameBytes) {
            bool sounding = false;
            for (unsigned int i = 0; i < frameBytes; ++i) sounding = sounding || data[offset + i] != 0;
            if (sounding && !lastSounding) {
                onsetLog.note(start + std::chrono::nanoseconds(1000000000LL * (offset / frameBytes) / outputRate));
            }
            lastSounding = sounding;
        }
    }

private:
    unsigned int frameBytes;
    bool lastSounding = false;
};

zolWaveDevice* openStampDevice(void*, const zolDeviceRequest& request) {
    return zolOpenNullDevice(request, new StampWatcher(request.format.blockAlign));
}

// A click: 8 frames of 16-bit mono at the output rate.
zolWave::Bytes clickImage() {
    zolWave::Bytes samples;
    for (int i = 0; i < 8; ++i) zolWave::put16(samples, 12000);
    return zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(1, outputRate, 16)),
                           zolWave::chunk("data", samples)});
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[at];
}

// idleMs 0: starts at random moments of a running output; otherwise each start comes once
// the idle pause has stopped the output.
void startLatency(benchmark::State& state, unsigned int blockMs, int bufferMs, unsigned int idleMs) {
    const int starts = idleMs ? 40 : 1000;
    zolWaveDeviceRegister("stamp", &openStampDevice, nullptr);
    zolWave::Bytes image = clickImage();
    zolSound click;
    click.load(image.data(), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY);
    std::mt19937 random(14);
    std::uniform_int_distribution<int> delayUs(0, static_cast<int>(blockMs) * 1000);
    for (auto _ : state) {
        zolWinMM device("stamp", blockMs);
        zolSpeaker speaker;
        speaker.bufferLength(bufferMs);
        speaker.idleSuspend(idleMs);
        onsetLog.clear();
        if (speaker.open(&device, outputRate, 16, false, 0, 2) != ZOL_OK) {
            state.SkipWithError("the null device did not open");
            return;
        }
        // A start waits until the one before it was mixed, so each is the first sound of its
        // own block, and the onsets come in the order of the starts.
        std::vector<Clock::time_point> returned;
        // Past the idle time, the ring the mix runs ahead and a block of margin, the output has stopped.
        const auto untilIdle = std::chrono::milliseconds(idleMs + static_cast<unsigned int>(bufferMs) + 2 * blockMs);
        for (int n = 0; n < starts; ++n) {
            if (idleMs) std::this_thread::sleep_for(untilIdle);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
            speaker.playSound(&click, ZOL_PLAY_ANY_CHANNEL);
            returned.push_back(Clock::now());
            while (speaker.playingChannelSounds() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::vector<double> latencies;
        for (int n = 1; n <= starts; ++n) {
            Clock::time_point heard;
            if (!onsetLog.waitFor(static_cast<size_t>(n), heard)) {
                state.SkipWithError("a started sound never left the device");
                return;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(heard - returned[n - 1]).count());
        }
        state.counters["median_ms"] = percentile(latencies, 0.5);
        state.counters["p99_ms"] = percentile(latencies, 0.99);
        state.counters["max_ms"] = percentile(latencies, 1.0);
        state.counters["ring_ms"] = speaker.bufferLengthInForce();
        state.counters["ring_plus_block_ms"] = speaker.bufferLengthInForce() + static_cast<double>(blockMs);
        state.counters["underruns"] = device.underruns();
        speaker.close();
    }
    zolWaveDeviceRegister("stamp", nullptr, nullptr);
}
BENCHMARK_CAPTURE(startLatency, blocks_4x5ms, 5, 20, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startLatency, default_6x30ms, 30, 180, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startLatency, idle_suspended_4x5ms, 5, 20, 50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startLatency, idle_suspended_6x30ms, 30, 180, 50)->Iterations(1)->Unit(benchmark::kMillisecond);

// 44100 Hz 16-bit stereo with 8 sound channels, as the peers are opened.
bool openOnNullDevice(benchmark::State& state, zolWinMM& device, zolSpeaker& speaker, int bufferMs) {
    speaker.bufferLength(bufferMs);
    if (speaker.open(&device, 44100, 16, true, 0, 8) == ZOL_OK) return true;
    state.SkipWithError("the null device did not open");
    return false;
}

void idleZol(benchmark::State& state, unsigned int blockMs, int bufferMs) {
    for (auto _ : state) {
        zolWinMM device("null", blockMs);
        zolSpeaker speaker;
        if (!openOnNullDevice(state, device, speaker, bufferMs)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reportCost(state, measureWhileSleeping(idleWindowSeconds), 1000.0 / blockMs);
        speaker.close();
    }
}
BENCHMARK_CAPTURE(idleZol, default_6x30ms, 30, 180)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleZol, blocks_4x5ms, 5, 20)->Iterations(1)->Unit(benchmark::kMillisecond);

// With the idle pause of 100 ms on, measured once the output has stopped.
void idleZolSuspended(benchmark::State& state, unsigned int blockMs, int bufferMs) {
    for (auto _ : state) {
        zolWinMM device("null", blockMs);
        zolSpeaker speaker;
        speaker.idleSuspend(100);
        if (!openOnNullDevice(state, device, speaker, bufferMs)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + bufferMs + 200));
        reportCost(state, measureWhileSleeping(idleWindowSeconds), 1000.0 / blockMs);
        speaker.close();
    }
}
BENCHMARK_CAPTURE(idleZolSuspended, default_6x30ms, 30, 180)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleZolSuspended, blocks_4x5ms, 5, 20)->Iterations(1)->Unit(benchmark::kMillisecond);

// A device that fails for good at its first block.
class FailingSink : public zolWaveSink {
public:
    zolSinkResult play(const unsigned char*, unsigned int, bool) override { return zolSinkResult::failed; }
    void pause(bool) override {}
    void drop() override {}
};

zolWaveDevice* openFailingDevice(void*, const zolDeviceRequest& request) {
    return zolOpenSinkDevice(request, new FailingSink());
}

void idleZolAfterFailure(benchmark::State& state, unsigned int blockMs, int bufferMs) {
    zolWaveDeviceRegister("failing", &openFailingDevice, nullptr);
    for (auto _ : state) {
        zolWinMM device("failing", blockMs);
        zolSpeaker speaker;
        if (!openOnNullDevice(state, device, speaker, bufferMs)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!device.onNullDevice()) state.SkipWithError("the failed device did not go on on the null device");
        reportCost(state, measureWhileSleeping(idleWindowSeconds), 1000.0 / blockMs);
        speaker.close();
    }
    zolWaveDeviceRegister("failing", nullptr, nullptr);
}
BENCHMARK_CAPTURE(idleZolAfterFailure, default_6x30ms, 30, 180)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleZolAfterFailure, blocks_4x5ms, 5, 20)->Iterations(1)->Unit(benchmark::kMillisecond);

double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1000000.0;
}

// Eight looping voices of a second of 16-bit mono 22050 Hz sound, each with its own volume.
struct EightVoices {
    EightVoices() {
        zolWave::Bytes samples;
        for (unsigned int i = 0; i < 22050; ++i) zolWave::put16(samples, (i * 97) % 20000);
        image = zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(1, 22050, 16)), zolWave::chunk("data", samples)});
        sound.load(image.data(), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY);
        sound.loop(true);
    }
    void start(zolSpeaker& speaker) {
        for (unsigned int voice = 0; voice < 8; ++voice) {
            zolChannel* channel = speaker.channel(speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL));
            if (channel) channel->volume(16 + voice * 6);
        }
    }
    zolWave::Bytes image;
    zolSound sound;
};

void playingZol(benchmark::State& state, unsigned int blockMs, int bufferMs) {
    EightVoices voices;
    for (auto _ : state) {
        // The same second mixed offline, on this thread.
        zolRenderDriver renderer;
        zolSpeaker offline;
        offline.open(&renderer, 44100, 16, true, 0, 8);
        voices.start(offline);
        std::vector<unsigned char> block(5296); // one 30 ms block of 44100 Hz 16-bit stereo
        const double before = threadCpuMs();
        for (unsigned int frames = 0; frames < 44100; frames += static_cast<unsigned int>(block.size() / 4))
            renderer.render(block.data(), static_cast<int>(block.size()));
        const double mixMs = threadCpuMs() - before;
        offline.close();

        zolWinMM device("null", blockMs);
        zolSpeaker speaker;
        if (!openOnNullDevice(state, device, speaker, bufferMs)) return;
        voices.start(speaker);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const ProcessCost cost = measureWhileSleeping(idleWindowSeconds);
        reportCost(state, cost, 1000.0 / blockMs);
        state.counters["mix_ms_per_s"] = mixMs;
        state.counters["beyond_mixing_ms_per_s"] = cost.cpuMsPerSecond - mixMs;
        speaker.close();
    }
}
BENCHMARK_CAPTURE(playingZol, voices8_default_6x30ms, 30, 180)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playingZol, voices8_blocks_4x5ms, 5, 20)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

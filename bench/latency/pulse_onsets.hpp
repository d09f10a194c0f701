// When sounds start on the sound server: a recording of the default sink's monitor that notes
// each onset (a sounding frame after at least 256 silent ones) by its frame number. Frames come
// at the sink's rate, so frame n is heard at origin + n / rate; the origin is the earliest
// that any read's frame count allows (a read that comes late only makes it later), which
// takes out the reader's own delays. The same for every library measured, so they compare.
#ifndef ZOL_BENCH_PULSE_ONSETS_HPP
#define ZOL_BENCH_PULSE_ONSETS_HPP

#include <benchmark/benchmark.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using PulseClock = std::chrono::steady_clock;

class PulseOnsets {
public:
    static const unsigned int rate = 44100;

    PulseOnsets() {
        pa_sample_spec spec{PA_SAMPLE_S16LE, rate, 2};
        pa_buffer_attr attr;
        attr.maxlength = attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = chunkFrames * 4;
        stream = pa_simple_new(nullptr, "zol-bench", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "onsets", &spec, nullptr,
                               &attr, nullptr);
        if (stream) reader = std::thread([this] { read(); });
        // An idle null sink has rendered up to two seconds ahead; the short latency asked for
        // here holds once that has run out.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    ~PulseOnsets() {
        running = false;
        if (reader.joinable()) reader.join();
        if (stream) pa_simple_free(stream);
    }
    bool recording() const { return stream != nullptr; }

    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return onsets.size();
    }
    // The frame number of onset number n (from 1), waiting up to five seconds for it.
    bool waitFor(size_t n, unsigned long long& frame) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!grew.wait_for(lock, std::chrono::seconds(5), [&] { return onsets.size() >= n; })) return false;
        frame = onsets[n - 1];
        return true;
    }
    // When a frame was heard, on the steady clock.
    PulseClock::time_point timeOf(unsigned long long frame) {
        std::lock_guard<std::mutex> lock(mutex);
        return origin + std::chrono::microseconds(static_cast<long long>(frame * 1000000ULL / rate));
    }

private:
    static const unsigned int chunkFrames = 64;
    static const unsigned int quietFrames = 256;

    void read() {
        short chunk[chunkFrames * 2];
        unsigned int silent = quietFrames;
        unsigned long long frames = 0;
        bool timed = false;
        while (running && pa_simple_read(stream, chunk, sizeof chunk, nullptr) == 0) {
            const PulseClock::time_point now = PulseClock::now();
            std::lock_guard<std::mutex> lock(mutex);
            for (unsigned int i = 0; i < chunkFrames; ++i, ++frames) {
                const bool sounding = chunk[2 * i] != 0 || chunk[2 * i + 1] != 0;
                if (sounding && silent >= quietFrames) {
                    onsets.push_back(frames);
                    grew.notify_all();
                }
                silent = sounding ? 0 : silent + 1;
            }
            const PulseClock::time_point earliest =
                now - std::chrono::microseconds(static_cast<long long>(frames * 1000000ULL / rate));
            if (!timed || earliest < origin) origin = earliest;
            timed = true;
        }
    }

    pa_simple* stream = nullptr;
    std::atomic<bool> running{true};
    std::thread reader;
    std::mutex mutex;
    std::condition_variable grew;
    std::vector<unsigned long long> onsets;
    PulseClock::time_point origin{};
};

inline double pulsePercentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * (values.size() - 1) + 0.5));
    return values[at];
}

// starts clicks, each through start() at a random moment up to maxDelayUs after the one before
// was heard; reports the time from start() returning to the click being heard.
template <typename Start>
void measurePulseStarts(benchmark::State& state, PulseOnsets& onsets, int starts, int maxDelayUs, Start start) {
    std::mt19937 random(14);
    std::uniform_int_distribution<int> delayUs(0, maxDelayUs);
    std::vector<PulseClock::time_point> returned;
    std::vector<unsigned long long> heard;
    for (int n = 0; n < starts; ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30) + std::chrono::microseconds(delayUs(random)));
        const size_t before = onsets.count();
        start();
        returned.push_back(PulseClock::now());
        unsigned long long frame;
        if (!onsets.waitFor(before + 1, frame)) {
            state.SkipWithError("a started click was never heard on the default sink's monitor");
            return;
        }
        heard.push_back(frame);
    }
    std::vector<double> latencies;
    for (size_t n = 0; n < heard.size(); ++n)
        latencies.push_back(std::chrono::duration<double, std::milli>(onsets.timeOf(heard[n]) - returned[n]).count());
    state.counters["median_ms"] = pulsePercentile(latencies, 0.5);
    state.counters["p99_ms"] = pulsePercentile(latencies, 0.99);
    state.counters["max_ms"] = pulsePercentile(latencies, 1.0);
    state.counters["min_ms"] = pulsePercentile(latencies, 0.0);
}

#endif

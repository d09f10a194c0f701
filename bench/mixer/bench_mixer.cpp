// Mixer speed: zol against the plain frame loop and, when built with them, OpenAL Soft and
// SDL2_mixer, on the same voices; ends with tables of CPU time per second of audio.
//   build/bench/mixer/zol_bench_mixer [--benchmark_filter=...]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench_workload.hpp"
#include "zolBenchFlags.hpp"
#include "zolTestAccess.hpp"

namespace {
std::map<std::string, double>& audioPerIteration() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// A speaker on a render driver with the workload's voices playing: its n-th voice is the
// workload's voice first + stride x n.
struct ZolVoices {
    zolRenderDriver driver;
    zolSpeaker speaker;
    std::vector<std::vector<unsigned char>> samples;
    std::vector<std::unique_ptr<zolSound>> sounds;

    ZolVoices(const Workload& w, unsigned int channels, unsigned int audible = 0, unsigned int first = 0,
              unsigned int stride = 1) {
        speaker.quality(w.resampler == Resampler::linear ? ZOL_QUALITY_BEST
                        : w.resampler == Resampler::sinc ? ZOL_QUALITY_SINC
                                                         : 0);
        speaker.audibleVoices(audible);
        speaker.buses(w.reverb ? 1 : 0);
        speaker.open(&driver, w.outputRate, 16, true, 0, channels);
        if (w.reverb) speaker.busReverb(1, reverbSeconds, 0.5f);
        for (unsigned int n = 0; n < w.voices; ++n) {
            const unsigned int v = first + stride * n;
            samples.push_back(sourceSamples(w, v));
            sounds.emplace_back(new zolSound());
            zolSound& sound = *sounds.back();
            zolTestAccess::setPcm(sound, samples.back().data(), soundFrames(w, v), w.sourceBits == 8, false,
                                  sourceRate);
            sound.loop(true);
            sound.volume(voiceVolume(v));
            sound.pan(voicePan(v));
            const int number = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED);
            zolChannel* const channel = speaker.channel(number);
            if (!channel) continue;
            if (w.filter == Filter::lowpass)
                static_cast<zolSoundChannel*>(channel)->filter(
                    zolFilter{ZOL_FILTER_EFX_LOWPASS, 0.0f, 0.0f, 1.0f, lowpassGainHF});
            if (w.reverb) channel->send(1, 1.0f);
            channel->resume();
        }
    }
};

void setRates(benchmark::State& state, const Workload& w) {
    const double frames = static_cast<double>(framesPerRender(w)) * static_cast<double>(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["s/voice-frame"] =
        benchmark::Counter(frames * w.voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void mixZol(benchmark::State& state, Workload w) {
    ZolVoices voices(w, w.voices);
    std::vector<unsigned char> out(framesPerRender(w) * 4);
    for (auto _ : state) {
        voices.driver.render(out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    setRates(state, w);
}

void mixReference(benchmark::State& state, Workload w) {
    ZolVoices voices(w, w.voices);
    std::vector<unsigned char> out(framesPerRender(w) * 4);
    for (auto _ : state) {
        zolTestAccess::referenceMix(voices.speaker, out.data(), static_cast<int>(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    setRates(state, w);
}

// Renders a and b in turns within each iteration, so that both see the same machine, and
// reports each one's time per render and their ratio b / a ("ratio"); steerB, when given, runs
// before each render of b (its n-th), inside b's time.
void timeInTurns(benchmark::State& state, ZolVoices& a, ZolVoices& b, unsigned int frames,
                 void (*steerB)(ZolVoices&, unsigned int) = nullptr) {
    std::vector<unsigned char> out(frames * 4);
    constexpr int batch = 16;
    double aSeconds = 0;
    double bSeconds = 0;
    unsigned int steps = 0;
    auto time = [&](ZolVoices& voices) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) {
            if (steerB && &voices == &b) steerB(voices, steps++);
            voices.driver.render(out.data(), static_cast<int>(out.size()));
            benchmark::DoNotOptimize(out.data());
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        aSeconds += time(a);
        bSeconds += time(b);
    }
    const double renders = static_cast<double>(state.iterations()) * batch;
    state.counters["a_ns"] = aSeconds / renders * 1e9;
    state.counters["b_ns"] = bSeconds / renders * 1e9;
    state.counters["ratio"] = bSeconds / aSeconds;
}

// One voice playing on a speaker of 1 sound channel (a) and on one of channels (b).
void mixIdle(benchmark::State& state, unsigned int channels) {
    const Workload w = {1, 16, 44100, Shape::lockstep, Resampler::nearest};
    ZolVoices one(w, 1);
    ZolVoices many(w, channels);
    timeInTurns(state, one, many, framesPerRender(w));
}

// 64 drifting voices mixed (a) against 2,000 drifting voices of which 64 are audible (b).
constexpr unsigned int sceneVoices = 2000;
constexpr unsigned int audibleVoices = 64;

void mixAudible(benchmark::State& state) {
    const Workload mixed = {audibleVoices, 16, 22050, Shape::drifting, Resampler::nearest};
    const Workload scene = {sceneVoices, 16, 22050, Shape::drifting, Resampler::nearest};
    ZolVoices few(mixed, audibleVoices);
    ZolVoices many(scene, sceneVoices, audibleVoices);
    timeInTurns(state, few, many, framesPerRender(mixed));
}
const char* const audibleName = "virtual/voices:2000-audible:64-vs-64";

// The same scene (b) against its own 64 audible voices alone (a): the same sounds, so that only
// the scene's bookkeeping differs, not which sources the caches hold. The scene mixes the
// loudest voices (voiceVolume repeats every 7 voices), the youngest of them: the last ones.
void mixAudibleAlone(benchmark::State& state) {
    const Workload mixed = {audibleVoices, 16, 22050, Shape::drifting, Resampler::nearest};
    const Workload scene = {sceneVoices, 16, 22050, Shape::drifting, Resampler::nearest};
    unsigned int loudest = 0;
    for (unsigned int v = 0; v < sceneVoices; ++v)
        if (voiceVolume(v) >= voiceVolume(loudest)) loudest = v;
    ZolVoices alone(mixed, audibleVoices, 0, loudest - 7 * (audibleVoices - 1), 7);
    ZolVoices many(scene, sceneVoices, audibleVoices);
    timeInTurns(state, alone, many, framesPerRender(mixed));
}
const char* const aloneName = "virtual/voices:2000-audible:64-vs-the-same-64";

// The drifting voices as they are (a) against the same voices placed around a listener that
// turns a little before every render (b), so that every positioned voice glides all the time.
constexpr unsigned int positionedVoices[] = {32, 128};

void turnListener(ZolVoices& voices, unsigned int render) {
    const float angle = 0.01f * static_cast<float>(render);
    voices.speaker.listenerOrientation(std::sin(angle), 0, -std::cos(angle), 0, 1, 0);
}

void mixPositioned(benchmark::State& state, unsigned int count) {
    const Workload w = {count, 16, 44100, Shape::drifting, Resampler::nearest};
    ZolVoices plain(w, count);
    ZolVoices placed(w, count);
    for (unsigned int v = 0; v < count; ++v) {
        zolSoundChannel& channel = *static_cast<zolSoundChannel*>(placed.speaker.channel(static_cast<int>(v)));
        const float angle = static_cast<float>(v) * 0.7f;
        channel.place(3 * std::sin(angle), 0, -3 * std::cos(angle));
    }
    timeInTurns(state, plain, placed, framesPerRender(w), turnListener);
}

std::string positionedName(unsigned int count) {
    return "positioned/voices:" + std::to_string(count) + "-turning-vs-plain";
}

// The same, with one of the quietest voices (volume 16: every seventh) started again before
// each block, as a game starts sounds: the choice is kept, since none of them ranks above it.
void restartQuiet(ZolVoices& voices, unsigned int n) {
    const unsigned int v = 7 * (n % (sceneVoices / 7));
    voices.speaker.channel(static_cast<int>(v))->stop();
    voices.speaker.playSound(voices.sounds[v].get(), v);
    zolEvent event;
    while (voices.speaker.nextEvent(event)) {
    }
}

void mixAudibleStarting(benchmark::State& state) {
    const Workload mixed = {audibleVoices, 16, 22050, Shape::drifting, Resampler::nearest};
    const Workload scene = {sceneVoices, 16, 22050, Shape::drifting, Resampler::nearest};
    ZolVoices few(mixed, audibleVoices);
    ZolVoices many(scene, sceneVoices, audibleVoices);
    timeInTurns(state, few, many, framesPerRender(mixed), restartQuiet);
}
const char* const startingName = "virtual/voices:2000-audible:64-one-start-a-block-vs-64";

// The drifting voices in the quality mode (a) against the same voices band-limited (b): the
// sinc mode's cost as a multiple of linear interpolation's, both measured in turns.
void mixSincAgainstLinear(benchmark::State& state, Workload w) {
    w.resampler = Resampler::linear;
    ZolVoices linear(w, w.voices);
    w.resampler = Resampler::sinc;
    ZolVoices sinc(w, w.voices);
    timeInTurns(state, linear, sinc, framesPerRender(w));
}

std::string sincAgainstLinearName(const Workload& w) {
    return "sinc-vs-linear/" + std::to_string(w.sourceBits) + "bit/" + std::to_string(w.outputRate) +
           "Hz/voices:" + std::to_string(w.voices);
}

// The same drifting voices unfiltered (a) and each through a low-pass (b).
void mixFiltered(benchmark::State& state, Workload w) {
    ZolVoices plain(w, w.voices);
    w.filter = Filter::lowpass;
    ZolVoices filtered(w, w.voices);
    timeInTurns(state, plain, filtered, framesPerRender(w));
}
std::string filteredName(const Workload& w) { return workloadName("lowpass-vs-plain", w); }

constexpr unsigned int idleChannels[] = {256, 1024};

std::string idleName(unsigned int channels) { return "idle/channels:" + std::to_string(channels) + "-vs-1"; }

// Keeps each benchmark's time per iteration by statistic ("min", "median", or "" for a single
// run) while the console shows everything.
class Summary : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<std::string, double>> seconds;
    std::map<std::string, std::map<std::string, double>> ratios; // of the benchmarks that time in turns

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string statistic = run.run_type == Run::RT_Aggregate ? run.aggregate_name : "";
            const bool manual = run.run_name.time_type.find("manual") != std::string::npos;
            const double t = manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            seconds[run.run_name.function_name][statistic] = t / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) ratios[run.run_name.function_name][statistic] = ratio->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The ratio of a benchmark that times in turns, or a negative number when not measured.
    double ratio(const std::string& name, const std::string& statistic) const {
        const auto r = ratios.find(name);
        if (r == ratios.end()) return -1;
        auto v = r->second.find(statistic);
        if (v == r->second.end()) v = r->second.find("");
        return v == r->second.end() ? -1 : v->second;
    }

    // CPU milliseconds per second of audio, or a negative number when not measured.
    double msPerAudioSecond(const std::string& name, const std::string& statistic) const {
        const auto r = seconds.find(name);
        const auto a = audioPerIteration().find(name);
        if (r == seconds.end() || a == audioPerIteration().end()) return -1;
        auto s = r->second.find(statistic);
        if (s == r->second.end()) s = r->second.find("");
        if (s == r->second.end() || s->second <= 0) return -1;
        return s->second / a->second * 1000.0;
    }
};

void printTable(const Summary& s, const std::vector<Workload>& workloads, const std::vector<const char*>& peers,
                const std::string& statistic) {
    std::printf("\n%s%s voices%s: CPU ms per second of audio (%s of repetitions), 16-bit stereo output; x = peer / zol;\n"
                "ns/v-f = zol's ns per voice-frame, in brackets against the row with a quarter of the voices\n",
                workloads.front().filter == Filter::lowpass ? "Low-passed, " : "",
                workloads.front().shape == Shape::drifting ? (workloads.front().filter == Filter::lowpass ? "drifting" : "Drifting")
                                                           : (workloads.front().filter == Filter::lowpass ? "lockstep" : "Lockstep"),
                workloads.front().reverb ? ", each also sent to one reverb (zol: a reverb bus, plain: the same without; "
                                           "OpenAL Soft: one EAX-reverb slot)"
                : workloads.front().resampler == Resampler::linear ? ", quality mode (OpenAL Soft: linear resampler)"
                : workloads.front().resampler == Resampler::sinc ? ", sinc mode (OpenAL Soft: bsinc24; linear: zol's quality mode)"
                                                                 : "",
                statistic.c_str());
    std::printf("%-7s %-7s %-6s %-9s %-16s", "source", "output", "voices", "zol", "ns/v-f");
    const bool againstLinear = workloads.front().resampler == Resampler::sinc;
    const bool againstPlain = workloads.front().reverb;
    if (againstLinear) std::printf(" %-20s", "linear");
    if (againstPlain) std::printf(" %-20s", "plain");
    for (const char* peer : peers) std::printf(" %-20s", peer);
    std::printf("\n");
    auto nsPerVoiceFrame = [&](const Workload& w) {
        return s.msPerAudioSecond(workloadName("zol", w), statistic) * 1e6 / w.outputRate / w.voices;
    };
    for (const Workload& w : workloads) {
        const double zol = s.msPerAudioSecond(workloadName("zol", w), statistic);
        if (zol <= 0) continue;
        const Workload quarter = {w.voices / 4, w.sourceBits, w.outputRate, w.shape, w.resampler, w.reverb, w.filter};
        char growth[16] = "";
        if (s.msPerAudioSecond(workloadName("zol", quarter), statistic) > 0)
            std::snprintf(growth, sizeof growth, "(x%.2f)", nsPerVoiceFrame(w) / nsPerVoiceFrame(quarter));
        std::printf("%-7s %-7u %-6u %-9.4f %-6.3f %-9s", w.sourceBits == 8 ? "8-bit" : "16-bit", w.outputRate, w.voices,
                    zol, nsPerVoiceFrame(w), growth);
        if (againstLinear || againstPlain) {
            const Workload other = {w.voices, w.sourceBits, w.outputRate, w.shape,
                                    againstLinear ? Resampler::linear : w.resampler};
            const double cost = s.msPerAudioSecond(workloadName("zol", other), statistic);
            if (cost > 0)
                std::printf(" %-9.4f x%-10.2f", cost, cost / zol);
            else
                std::printf(" %-20s", "-");
        }
        for (const char* peer : peers) {
            const double other = s.msPerAudioSecond(workloadName(peer, w), statistic);
            if (other > 0)
                std::printf(" %-9.4f x%-10.2f", other, other / zol);
            else
                std::printf(" %-20s", "-");
        }
        std::printf("\n");
    }
    if (againstLinear)
        for (const Workload& w : workloads) {
            const double ratio = s.ratio(sincAgainstLinearName(w), statistic);
            if (ratio > 0)
                std::printf("in turns: %s-bit %u Hz %u voices: sinc costs x%.2f of linear\n",
                            w.sourceBits == 8 ? "8" : "16", w.outputRate, w.voices, ratio);
        }
    if (workloads.front().filter == Filter::lowpass) {
        for (const Workload& w : workloads) {
            Workload plain = w;
            plain.filter = Filter::none;
            const double ratio = s.ratio(filteredName(plain), statistic);
            if (ratio > 0)
                std::printf("low-pass on every voice: %u voices, %u-bit at %u Hz, cost x%.2f of the same voices unfiltered\n",
                            w.voices, w.sourceBits, w.outputRate, ratio);
        }
        return;
    }
    if (workloads.front().shape != Shape::lockstep) return;
    for (unsigned int channels : idleChannels) {
        const double ratio = s.ratio(idleName(channels), statistic);
        if (ratio > 0)
            std::printf("idle channels: %u sound channels with one playing cost %+.1f%% against 1 channel\n",
                        channels, (ratio - 1) * 100);
    }
    const double audible = s.ratio(audibleName, statistic);
    if (audible > 0)
        std::printf("virtual voices: %u drifting voices with %u audible cost x%.2f of %u mixed voices\n",
                    sceneVoices, audibleVoices, audible, audibleVoices);
    const double alone = s.ratio(aloneName, statistic);
    if (alone > 0)
        std::printf("virtual voices: the same against its %u audible voices alone cost x%.2f\n", audibleVoices, alone);
    const double starting = s.ratio(startingName, statistic);
    if (starting > 0)
        std::printf("virtual voices: the same with a quiet voice started each block cost x%.2f\n", starting);
}

} // namespace

void noteAudioPerIteration(const std::string& name, double seconds) { audioPerIteration()[name] = seconds; }

benchmark::internal::Benchmark* withStatistics(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

int main(int argc, char** argv) {
    std::vector<Workload> lockstep;
    std::vector<Workload> drifting;
    std::vector<Workload> quality;
    std::vector<Workload> sinc;
    std::vector<Workload> reverb;
    for (unsigned int rate : {44100u, 22050u})
        for (unsigned int voices : {32u, 128u})
            reverb.push_back({voices, 16, rate, Shape::drifting, Resampler::nearest, true});
    std::vector<Workload> lowpass;
    for (unsigned int bits : {16u, 8u})
        for (unsigned int rate : {44100u, 22050u}) {
            for (unsigned int voices : {1u, 8u, 32u, 128u})
                lockstep.push_back({voices, bits, rate, Shape::lockstep, Resampler::nearest});
            for (unsigned int voices : {32u, 128u, 512u, 1024u})
                drifting.push_back({voices, bits, rate, Shape::drifting, Resampler::nearest});
            for (unsigned int voices : {32u, 128u}) {
                quality.push_back({voices, bits, rate, Shape::drifting, Resampler::linear});
                sinc.push_back({voices, bits, rate, Shape::drifting, Resampler::sinc});
            }
        }
    for (unsigned int bits : {16u, 8u})
        for (unsigned int voices : {32u, 128u})
            lowpass.push_back({voices, bits, 44100, Shape::drifting, Resampler::nearest, false, Filter::lowpass});
    // A rate the sounds' does not divide: every frame of the sinc mode has its own fraction.
    for (unsigned int bits : {16u, 8u})
        for (unsigned int voices : {32u, 128u}) {
            quality.push_back({voices, bits, 48000, Shape::drifting, Resampler::linear});
            sinc.push_back({voices, bits, 48000, Shape::drifting, Resampler::sinc});
        }

    std::vector<const char*> lockstepPeers = {"reference"};
    std::vector<const char*> driftingPeers;
#ifdef ZOL_BENCH_PEERS
    lockstepPeers.push_back("openal");
    lockstepPeers.push_back("sdl2_mixer");
    driftingPeers.push_back("openal");
#endif
    auto registerZol = [](const char* engine, const Workload& w) {
        const std::string name = workloadName(engine, w);
        noteAudioPerIteration(name, static_cast<double>(framesPerRender(w)) / w.outputRate);
        withStatistics(benchmark::RegisterBenchmark(name.c_str(), engine[0] == 'z' ? mixZol : mixReference, w));
    };
    for (const Workload& w : lockstep) {
        registerZol("zol", w);
        registerZol("reference", w);
#ifdef ZOL_BENCH_PEERS
        registerOpenAl(w);
        registerSdlMixer(w);
#endif
    }
    for (const std::vector<Workload>* shape : {&drifting, &quality, &sinc, &reverb, &lowpass})
        for (const Workload& w : *shape) {
            registerZol("zol", w);
#ifdef ZOL_BENCH_PEERS
            registerOpenAl(w);
#endif
        }
    for (const Workload& w : sinc)
        withStatistics(benchmark::RegisterBenchmark(sincAgainstLinearName(w).c_str(), mixSincAgainstLinear, w));
    for (Workload w : lowpass) {
        w.filter = Filter::none;
        withStatistics(benchmark::RegisterBenchmark(filteredName(w).c_str(), mixFiltered, w));
    }
    for (unsigned int channels : idleChannels)
        withStatistics(benchmark::RegisterBenchmark(idleName(channels).c_str(), mixIdle, channels));
    withStatistics(benchmark::RegisterBenchmark(audibleName, mixAudible));
    withStatistics(benchmark::RegisterBenchmark(aloneName, mixAudibleAlone));
    for (unsigned int count : positionedVoices)
        withStatistics(benchmark::RegisterBenchmark(positionedName(count).c_str(), mixPositioned, count));
    withStatistics(benchmark::RegisterBenchmark(startingName, mixAudibleStarting));

    initializeWithRepetitions(argc, argv, true);
    Summary summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    // The minimum is the run least disturbed by other work on the machine.
    for (const char* statistic : {"min", "median", "max"}) {
        printTable(summary, lockstep, lockstepPeers, statistic);
        printTable(summary, drifting, driftingPeers, statistic);
        printTable(summary, quality, driftingPeers, statistic);
        printTable(summary, sinc, driftingPeers, statistic);
        printTable(summary, reverb, driftingPeers, statistic);
        printTable(summary, lowpass, driftingPeers, statistic);
    }
    benchmark::Shutdown();
    return 0;
}

// The work every engine of the mixer benchmark does: N looping voices of 8-bit or 16-bit mono
// 22050 Hz sound, each with its own volume and pan, mixed to 16-bit stereo. In the lockstep
// shape every voice plays one second of its own sound in steps of 1024 frames; in the drifting
// shape voice i plays 22050 + 13 x i frames, so the loops wrap at different frames, in blocks
// of about 30 ms as the refill thread renders them. With the linear resampler zol mixes in its
// quality mode (exact pitch, linear interpolation) and OpenAL Soft uses its linear resampler;
// with sinc, zol mixes band-limited (ZOL_QUALITY_SINC) and OpenAL Soft uses bsinc24. With a
// reverb every voice is also sent, at full level beside its dry sound, to one reverb of
// reverbSeconds: a zol reverb bus, an OpenAL Soft EAX-reverb effect slot.
// With the low-pass every voice goes through EFX's low-pass at gain-HF 0.25 (zol's
// ZOL_FILTER_EFX_LOWPASS, OpenAL Soft's AL_FILTER_LOWPASS as each source's direct filter).
#ifndef ZOL_BENCH_WORKLOAD_HPP
#define ZOL_BENCH_WORKLOAD_HPP

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

enum class Shape { lockstep, drifting };
enum class Resampler { nearest, linear, sinc };
enum class Filter { none, lowpass };
constexpr float lowpassGainHF = 0.25f;

struct Workload {
    unsigned int voices;
    unsigned int sourceBits; // 8 or 16
    unsigned int outputRate;
    Shape shape;
    Resampler resampler;
    bool reverb = false;
    Filter filter = Filter::none;
};

constexpr float reverbSeconds = 2.0f;

constexpr unsigned int sourceRate = 22050;

inline unsigned int soundFrames(const Workload& w, unsigned int voice) {
    return w.shape == Shape::drifting ? 22050 + 13 * voice : 22050;
}

// Output frames per measured step of the engines that render on the calling thread; a whole
// number of 8-byte steps of 16-bit stereo output.
inline unsigned int framesPerRender(const Workload& w) {
    return w.shape == Shape::drifting ? w.outputRate * 3 / 100 / 2 * 2 : 1024;
}

// 0..64 and 0..255, spread so that no two neighbouring voices share either.
inline unsigned int voiceVolume(unsigned int voice) { return 16 + (voice * 7) % 49; }
inline unsigned int voicePan(unsigned int voice) { return (voice * 37 + 11) % 256; }

// Raw source samples: a chord of tones, 8-bit unsigned or 16-bit signed little-endian.
inline std::vector<unsigned char> sourceSamples(const Workload& w, unsigned int voice) {
    const unsigned int bits = w.sourceBits;
    std::vector<unsigned char> bytes;
    for (unsigned int i = 0; i < soundFrames(w, voice); ++i) {
        const double t = static_cast<double>(i) / sourceRate;
        const double v = 0.45 * std::sin(t * (220.0 + 30 * voice) * 6.2831853) + 0.3 * std::sin(t * 1375.0 * 6.2831853);
        const int s = static_cast<int>(v * 32767);
        if (bits == 8) {
            bytes.push_back(static_cast<unsigned char>((s >> 8) + 128));
        } else {
            bytes.push_back(static_cast<unsigned char>(s & 0xFF));
            bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
        }
    }
    return bytes;
}

inline std::string workloadName(const char* engine, const Workload& w) {
    return std::string(engine) + (w.filter == Filter::lowpass ? "/lowpass" : "") +
           (w.shape == Shape::drifting ? "/drifting/" : "/") + (w.reverb ? "reverb/" : "") +
           (w.resampler == Resampler::linear ? "quality/" : w.resampler == Resampler::sinc ? "sinc/" : "") +
           std::to_string(w.sourceBits) + "bit/" + std::to_string(w.outputRate) + "Hz/voices:" + std::to_string(w.voices);
}

// Records how much audio one iteration of a benchmark produces, for the summary.
void noteAudioPerIteration(const std::string& name, double seconds);
// Microseconds, and the minimum and maximum beside the usual statistics of repetitions.
benchmark::internal::Benchmark* withStatistics(benchmark::internal::Benchmark* b);

// The peers register their benchmarks for a workload here (when built with them).
void registerOpenAl(const Workload& w);
void registerSdlMixer(const Workload& w);

#endif

// OpenAL Soft on the same work: a loopback device rendered on the calling thread, HRTF and the
// output limiter off, every source on the nearest-sample resampler (the linear one for the
// quality workloads, bsinc24, named "23rd order Sinc" in 1.19, for the sinc ones). A reverb
// workload adds one auxiliary effect slot with an EAX reverb of the same decay time, which
// every source feeds through its first auxiliary send at full level (EFX); with the low-pass,
// an EFX low-pass filter as every source's direct filter.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench_workload.hpp"

namespace {
// The EFX calls, which the library hands out through alGetProcAddress.
struct Efx {
    LPALGENEFFECTS genEffects = reinterpret_cast<LPALGENEFFECTS>(alGetProcAddress("alGenEffects"));
    LPALDELETEEFFECTS deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(alGetProcAddress("alDeleteEffects"));
    LPALEFFECTI effecti = reinterpret_cast<LPALEFFECTI>(alGetProcAddress("alEffecti"));
    LPALEFFECTF effectf = reinterpret_cast<LPALEFFECTF>(alGetProcAddress("alEffectf"));
    LPALGENAUXILIARYEFFECTSLOTS genSlots =
        reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(alGetProcAddress("alGenAuxiliaryEffectSlots"));
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots =
        reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
    LPALAUXILIARYEFFECTSLOTI sloti = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(alGetProcAddress("alAuxiliaryEffectSloti"));

    bool complete() const { return genEffects && deleteEffects && effecti && effectf && genSlots && deleteSlots && sloti; }
};

void mixOpenAl(benchmark::State& state, Workload w) {
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device || !render) {
        state.SkipWithError("no OpenAL Soft loopback device");
        return;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, static_cast<ALCint>(w.outputRate), ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MONO_SOURCES,
                                 static_cast<ALCint>(w.voices), ALC_MAX_AUXILIARY_SENDS, 1, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    alDistanceModel(AL_NONE);

    const Efx efx;
    ALuint effect = 0, slot = 0;
    if (w.reverb) {
        if (!alcIsExtensionPresent(device, "ALC_EXT_EFX") || !efx.complete()) {
            state.SkipWithError("no EFX in this OpenAL");
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            alcCloseDevice(device);
            return;
        }
        efx.genEffects(1, &effect);
        efx.effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        efx.effectf(effect, AL_EAXREVERB_DECAY_TIME, reverbSeconds);
        efx.genSlots(1, &slot);
        efx.sloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    }

    ALint resampler = 0;
    auto resamplerName = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
    const ALint resamplers = resamplerName ? alGetInteger(AL_NUM_RESAMPLERS_SOFT) : 0;
    for (ALint i = 0; i < resamplers; ++i) {
        const char* name = resamplerName(AL_RESAMPLER_NAME_SOFT, i);
        if (!name) continue;
        const bool wanted = w.resampler == Resampler::linear ? std::strstr(name, "Linear") != nullptr
                            : w.resampler == Resampler::sinc ? std::strstr(name, "23rd") || std::strstr(name, "24")
                                                             : std::strstr(name, "Nearest") || std::strstr(name, "Point");
        if (wanted) resampler = i;
    }

    // EFX's entry points, for the low-pass workloads.
    ALuint filter = 0;
    auto genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
    auto deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
    auto filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
    auto filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
    if (w.filter == Filter::lowpass) {
        if (!alcIsExtensionPresent(device, "ALC_EXT_EFX") || !genFilters || !deleteFilters || !filteri || !filterf) {
            state.SkipWithError("no EFX in this OpenAL");
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            alcCloseDevice(device);
            return;
        }
        genFilters(1, &filter);
        filteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        filterf(filter, AL_LOWPASS_GAIN, 1.0f);
        filterf(filter, AL_LOWPASS_GAINHF, lowpassGainHF);
    }

    std::vector<ALuint> buffers(w.voices), sources(w.voices);
    alGenBuffers(static_cast<ALsizei>(w.voices), buffers.data());
    alGenSources(static_cast<ALsizei>(w.voices), sources.data());
    for (unsigned int v = 0; v < w.voices; ++v) {
        const std::vector<unsigned char> samples = sourceSamples(w, v);
        alBufferData(buffers[v], w.sourceBits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, samples.data(),
                     static_cast<ALsizei>(samples.size()), sourceRate);
        const ALuint s = sources[v];
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffers[v]));
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        if (resamplers > 0) alSourcei(s, AL_SOURCE_RESAMPLER_SOFT, resampler);
        alSourcef(s, AL_GAIN, voiceVolume(v) / 64.0f);
        // Pan 0..255 as an angle from hard left to hard right.
        const float angle = (voicePan(v) / 255.0f - 0.5f) * 3.14159265f;
        alSource3f(s, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
        if (w.reverb) alSource3i(s, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot), 0, AL_FILTER_NULL);
        if (filter) alSourcei(s, AL_DIRECT_FILTER, static_cast<ALint>(filter));
        alSourcePlay(s);
    }

    const unsigned int frames = framesPerRender(w);
    std::vector<short> out(frames * 2);
    for (auto _ : state) {
        render(device, out.data(), static_cast<ALCsizei>(frames));
        benchmark::DoNotOptimize(out.data());
    }

    alDeleteSources(static_cast<ALsizei>(w.voices), sources.data());
    alDeleteBuffers(static_cast<ALsizei>(w.voices), buffers.data());
    if (w.reverb) {
        efx.deleteSlots(1, &slot);
        efx.deleteEffects(1, &effect);
    }
    if (filter) deleteFilters(1, &filter);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
} // namespace

void registerOpenAl(const Workload& w) {
    const std::string name = workloadName("openal", w);
    noteAudioPerIteration(name, static_cast<double>(framesPerRender(w)) / w.outputRate);
    withStatistics(benchmark::RegisterBenchmark(name.c_str(), mixOpenAl, w));
}

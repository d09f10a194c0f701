// Resampler purity, zol against OpenAL Soft in the same run: SINAD of half-scale sine tones in a
// 22050 Hz sound rendered at 44100 and 48000 Hz and at pitch 1.5 (the tone's power against
// everything else in a Blackman-windowed spectrum of the render's middle, insensitive to each
// resampler's own delay). OpenAL Soft renders through its loopback device, stereo, HRTF and
// limiter off; built without peers, only zol's modes are measured.
//   build/bench/mixer/zol_bench_resampling
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef ZOL_BENCH_PEERS
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#endif

#include "zolTestAccess.hpp"
#include "zolToneSpectrum.hpp"

namespace {
constexpr unsigned int sourceRate = 22050;
constexpr unsigned int sourceFrames = 22050;
constexpr unsigned int renderFrames = 20000;
constexpr size_t spectrumFrames = 16384;
constexpr size_t spectrumFirst = 2048;

struct Case {
    double hz;
    unsigned int outputRate;
    double pitch;
};

std::vector<unsigned char> toneBytes(double hz) {
    std::vector<unsigned char> bytes;
    for (unsigned int i = 0; i < sourceFrames; ++i) {
        const int s = static_cast<int>(std::lround(16384 * std::sin(2 * zolToneSpectrum::pi * hz * i / sourceRate)));
        bytes.push_back(static_cast<unsigned char>(s & 0xFF));
        bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
    }
    return bytes;
}

double sinadOf(const std::vector<double>& left, const Case& c) {
    return zolToneSpectrum(left, spectrumFirst, spectrumFrames, c.outputRate).sinad(c.hz * c.pitch);
}

double zolSinad(const Case& c, unsigned int quality) {
    std::vector<unsigned char> bytes = toneBytes(c.hz);
    zolSound sound;
    zolTestAccess::setPcm(sound, bytes.data(), sourceFrames, false, false, sourceRate);
    sound.pan(0); // hard left: the left side carries the sound at full weight
    zolRenderDriver driver;
    zolSpeaker speaker;
    speaker.quality(quality);
    if (speaker.open(&driver, c.outputRate, 16, true, 0, 1) != 0) return 0;
    const int channel = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    if (channel < 0) return 0;
    zolTestAccess::soundChannel(speaker, static_cast<unsigned int>(channel) - speaker.maxChannelMusics())
        ->frequency(static_cast<unsigned int>(sourceRate * c.pitch));
    std::vector<unsigned char> out(renderFrames * 4);
    driver.render(out.data(), static_cast<int>(out.size()));
    std::vector<double> left(renderFrames);
    for (unsigned int i = 0; i < renderFrames; ++i)
        left[i] = static_cast<int16_t>(static_cast<uint16_t>(out[4 * i] | (out[4 * i + 1] << 8)));
    return sinadOf(left, c);
}

#ifdef ZOL_BENCH_PEERS
// -1 when the loopback device or the named resampler is missing.
double openAlSinad(const Case& c, const char* resamplerName) {
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device || !render) return -1;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, static_cast<ALCint>(c.outputRate), ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcMakeContextCurrent(context);
    auto nameOf = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
    ALint resampler = -1;
    const ALint count = nameOf ? alGetInteger(AL_NUM_RESAMPLERS_SOFT) : 0;
    for (ALint i = 0; i < count; ++i)
        if (std::strstr(nameOf(AL_RESAMPLER_NAME_SOFT, i), resamplerName)) resampler = i;
    double sinad = -1;
    if (resampler >= 0) {
        const std::vector<unsigned char> bytes = toneBytes(c.hz);
        ALuint buffer, source;
        alGenBuffers(1, &buffer);
        alGenSources(1, &source);
        alBufferData(buffer, AL_FORMAT_MONO16, bytes.data(), static_cast<ALsizei>(bytes.size()), sourceRate);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, resampler);
        alSourcef(source, AL_PITCH, static_cast<float>(c.pitch));
        alSourcePlay(source);
        std::vector<short> out(renderFrames * 2);
        render(device, out.data(), static_cast<ALCsizei>(renderFrames));
        std::vector<double> left(renderFrames);
        for (unsigned int i = 0; i < renderFrames; ++i) left[i] = out[2 * i];
        sinad = sinadOf(left, c);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return sinad;
}
#endif
} // namespace

int main() {
    const Case cases[] = {{2000, 44100, 1}, {6000, 44100, 1}, {10000, 44100, 1}, {2000, 48000, 1},
                          {6000, 48000, 1}, {10000, 48000, 1}, {2000, 44100, 1.5}, {6000, 44100, 1.5}};
    std::printf("SINAD in dB of a half-scale tone in a 22050 Hz sound\n");
    std::printf("%-8s %-7s %-6s %-8s %-8s %-8s", "tone", "output", "pitch", "nearest", "linear", "sinc");
#ifdef ZOL_BENCH_PEERS
    const char* const peers[][2] = {{"AL linear", "Linear"}, {"AL bsinc12", "11th order"}, {"AL bsinc24", "23rd order"}};
    for (const auto& peer : peers) std::printf(" %-11s", peer[0]);
#endif
    std::printf("\n");
    for (const Case& c : cases) {
        std::printf("%-8.0f %-7u %-6.1f %-8.1f %-8.1f %-8.1f", c.hz, c.outputRate, c.pitch, zolSinad(c, 0),
                    zolSinad(c, ZOL_QUALITY_BEST), zolSinad(c, ZOL_QUALITY_SINC));
#ifdef ZOL_BENCH_PEERS
        for (const auto& peer : peers) std::printf(" %-11.1f", openAlSinad(c, peer[1]));
#endif
        std::printf("\n");
    }
    return 0;
}

// The host's bus, send and limiter commands: each checks its values and publishes them, in
// the fixed point the mixer uses, for the mixer's next sub-block.
#include <math.h>

#include "speaker/zolBiquad.hpp"
#include "speaker/zolBuses.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

bool within(float v, float low, float high) { return isfinite(v) && v >= low && v <= high; }

int32_t q(float v, float one) { return static_cast<int32_t>(lroundf(v * one)); }

// Frames a glide of the ducker's whole range lasts, at least 1.
int32_t stepOver(float seconds, float range, unsigned int rate) {
    const double frames = static_cast<double>(seconds) * rate;
    const double step = frames < 1.0 ? range : range / frames;
    return step < 1.0 ? 1 : static_cast<int32_t>(step);
}
} // namespace

int zolSpeaker::buses(unsigned int count) {
    if (opened) return ZOL_ERROR_ALREADY_OPEN;
    if (count > busLimit) return ZOL_ERROR_BAD_VALUE;
    if (!state) return ZOL_ERROR_NO_MEMORY;
    state->busCount.store(count, relaxed);
    return ZOL_OK;
}

unsigned int zolSpeaker::buses() const { return state ? state->busCount.load(relaxed) : 0; }

int zolSpeakerState::busSettings(unsigned int bus, zolBusSettings*& settings) {
    if (!speaker.opened) return ZOL_ERROR_NOT_OPEN;
    if (bus < 1 || bus > buses.count) return ZOL_ERROR_BAD_VALUE;
    settings = &buses.buses[bus - 1].settings;
    return ZOL_OK;
}

int zolSpeaker::busGain(unsigned int bus, float gain) {
    zolBusSettings* settings = nullptr;
    const int result = state ? state->busSettings(bus, settings) : ZOL_ERROR_NOT_OPEN;
    if (result != ZOL_OK) return result;
    if (!within(gain, 0.0f, 4.0f)) return ZOL_ERROR_BAD_VALUE;
    settings->gain.store(q(gain, 4096.0f), relaxed);
    return ZOL_OK;
}

int zolSpeaker::busEcho(unsigned int bus, float delaySeconds, float feedback, float damping) {
    zolBusSettings* settings = nullptr;
    const int result = state ? state->busSettings(bus, settings) : ZOL_ERROR_NOT_OPEN;
    if (result != ZOL_OK) return result;
    if (!within(delaySeconds, 0.001f, static_cast<float>(zolEcho::maxDelaySeconds)) ||
        !within(feedback, 0.0f, 0.95f) || !within(damping, 0.0f, 1.0f))
        return ZOL_ERROR_BAD_VALUE;
    const long frames = lround(static_cast<double>(delaySeconds) * outputRate);
    const long longest = static_cast<long>(state->buses.buses[bus - 1].echo.capacity()) - 1;
    settings->echoDelay.store(static_cast<unsigned int>(frames < 1 ? 1 : frames > longest ? longest : frames), relaxed);
    settings->echoFeedback.store(q(feedback, 32768.0f), relaxed);
    // 1 would hold the first repeat's DC for ever; the top of the range keeps a slow low-pass.
    settings->echoDamping.store(q(damping * 0.95f, 32768.0f), relaxed);
    settings->effect.store(zolBusEcho, relaxed);
    return ZOL_OK;
}

int zolSpeaker::busReverb(unsigned int bus, float decaySeconds, float damping) {
    zolBusSettings* settings = nullptr;
    const int result = state ? state->busSettings(bus, settings) : ZOL_ERROR_NOT_OPEN;
    if (result != ZOL_OK) return result;
    if (!within(decaySeconds, zolReverb::minDecaySeconds, zolReverb::maxDecaySeconds) || !within(damping, 0.0f, 1.0f))
        return ZOL_ERROR_BAD_VALUE;
    const zolReverbParams p = zolReverb::tune(decaySeconds, damping, outputRate);
    for (unsigned int side = 0; side < 2; ++side)
        for (unsigned int c = 0; c < zolReverbCombs; ++c)
            settings->reverbFeedback[side][c].store(p.combFeedback[side][c], relaxed);
    settings->reverbDamping.store(p.damping, relaxed);
    settings->effect.store(zolBusReverb, relaxed);
    return ZOL_OK;
}

int zolSpeaker::busPlain(unsigned int bus) {
    zolBusSettings* settings = nullptr;
    const int result = state ? state->busSettings(bus, settings) : ZOL_ERROR_NOT_OPEN;
    if (result != ZOL_OK) return result;
    settings->effect.store(zolBusPlain, relaxed);
    return ZOL_OK;
}

int zolSpeaker::busFilter(unsigned int bus, const zolFilter& filter) {
    zolBusSettings* settings = nullptr;
    const int result = state ? state->busSettings(bus, settings) : ZOL_ERROR_NOT_OPEN;
    if (result != ZOL_OK) return result;
    zolBiquadCoefficients coefficients;
    const int design = zolBiquadDesign(filter, outputRate, coefficients);
    if (design == ZOL_OK) zolFilterPublish(settings->filter, coefficients, filter.type != ZOL_FILTER_NONE);
    return design;
}

int zolSpeaker::busDucking(unsigned int bus, unsigned int keyBus, float duckedGain, float attackSeconds,
                           float releaseSeconds) {
    zolBusSettings* settings = nullptr;
    const int result = state ? state->busSettings(bus, settings) : ZOL_ERROR_NOT_OPEN;
    if (result != ZOL_OK) return result;
    if (keyBus == bus || keyBus > state->buses.count || !within(duckedGain, 0.0f, 1.0f) ||
        !within(attackSeconds, 0.0f, 10.0f) || !within(releaseSeconds, 0.0f, 10.0f))
        return ZOL_ERROR_BAD_VALUE;
    const float unit = static_cast<float>(1 << 24);
    const float range = unit * (1.0f - duckedGain);
    settings->duckedGain.store(q(duckedGain, unit), relaxed);
    settings->duckAttackStep.store(stepOver(attackSeconds, range, outputRate), relaxed);
    settings->duckReleaseStep.store(stepOver(releaseSeconds, range, outputRate), relaxed);
    settings->duckKey.store(keyBus, relaxed);
    return ZOL_OK;
}

void zolSpeaker::limiter(bool on) {
    if (state) state->limiterOn.store(on, relaxed);
}

bool zolSpeaker::limiter() const { return state && state->limiterOn.load(relaxed); }

int zolChannel::send(unsigned int bus, float level, bool dry) {
    if (bus > ZOL_BUS_LIMIT || !within(level, 0.0f, 1.0f)) return ZOL_ERROR_BAD_VALUE;
    busSend.store(bus == 0 ? 0u : zolBusRoute::pack(bus, q(level, 4096.0f), dry), relaxed);
    return ZOL_OK;
}

unsigned int zolChannel::sendBus() const { return zolBusRoute::of(busSend.load(relaxed)).bus; }

float zolChannel::sendLevel() const { return static_cast<float>(zolBusRoute::of(busSend.load(relaxed)).level) / 4096.0f; }

// The buses on the audio thread: sends into their inputs, their effects, ducking and tails.
#include "speaker/zolBuses.hpp"

#include <new>
#include <string.h>

#include "speaker/zolBiquad.hpp"
#include "speaker/zolEffectMath.hpp"
#include "zolChannel.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr int32_t duckUnit = 1 << 24;
// Half a step of 16-bit output, a power of two: a bus whose lines and output stay below it for
// its longest line's frames has nothing audible left.
constexpr int32_t quietLevel = 64;
// A key bus above -60 dB of full scale ducks.
constexpr int32_t keyThreshold = (32767 << 7) / 1000;

int32_t clampOutput(int64_t v) {
    return v > zolBusOutputBound ? zolBusOutputBound : (v < -zolBusOutputBound ? -zolBusOutputBound : static_cast<int32_t>(v));
}

// The ducker's gain one frame on, towards the target.
int32_t glide(int32_t level, int32_t target, int32_t down, int32_t up) {
    if (level > target) return level - down > target ? level - down : target;
    if (level < target) return level + up < target ? level + up : target;
    return level;
}

int32_t duckTarget(const zolBus& bus) {
    return bus.keyPeak > keyThreshold ? bus.settings.duckedGain.load(relaxed) : duckUnit;
}
} // namespace

bool zolBuses::allocate(unsigned int busCount, unsigned int rate) {
    outputRate = rate;
    if (busCount == 0) return true;
    buses = new (std::nothrow) zolBus[busCount];
    voiceSums = new (std::nothrow) int32_t[2 * zolMixSubBlockFrames]();
    effectIn = new (std::nothrow) int32_t[2 * zolMixSubBlockFrames]();
    wet = new (std::nothrow) int32_t[2 * zolMixSubBlockFrames]();
    if (!buses || !voiceSums || !effectIn || !wet) return false;
    count = busCount;
    for (unsigned int b = 0; b < count; ++b) {
        memset(buses[b].input, 0, sizeof buses[b].input);
        memset(buses[b].wideInput, 0, sizeof buses[b].wideInput);
        if (!buses[b].echo.allocate(rate) || !buses[b].reverb.allocate(rate)) return false;
    }
    return true;
}

void zolBuses::release() {
    delete[] buses;
    buses = nullptr;
    count = 0;
    delete[] voiceSums;
    voiceSums = nullptr;
    delete[] effectIn;
    effectIn = nullptr;
    delete[] wet;
    wet = nullptr;
}

bool zolBuses::routeOf(const zolChannel& channel, zolBusRoute& route) const {
    const unsigned int packed = channel.busSend.load(relaxed);
    if (packed == 0) return false;
    route = zolBusRoute::of(packed);
    return route.bus >= 1 && route.bus <= count;
}

namespace {
// One side of a send in one pass: the voice's own sums into the master's (Dry), at the level
// into the bus's input (1 adds them as they are), then cleared.
template <bool Dry, bool Unit>
void sendSide(int32_t* own, int32_t* dry, int32_t* input, int64_t level, unsigned int frames) {
    for (unsigned int i = 0; i < frames; ++i) {
        const int32_t v = own[i];
        own[i] = 0;
        if (Dry) dry[i] += v;
        input[i] += Unit ? v : static_cast<int32_t>((v * level) >> 12);
    }
}
} // namespace

void zolBuses::addSend(const zolBusRoute& route, uint32_t bound, unsigned int frames, bool stereo, int32_t* left,
                       int32_t* right) {
    zolBus& bus = buses[route.bus - 1];
    const bool unit = route.level == 4096;
    const uint32_t sent = unit ? bound : static_cast<uint32_t>((static_cast<uint64_t>(bound) * route.level >> 12) + 1);
    if (sent > bus.headroom) {
        widen(bus, zolMixSubBlockFrames, stereo);
        bus.headroom = 0x7FFFFFFF;
    }
    bus.headroom -= sent;
    for (unsigned int side = 0; side < (stereo ? 2u : 1u); ++side) {
        int32_t* const own = voiceSums + side * zolMixSubBlockFrames;
        int32_t* const dry = side ? right : left;
        int32_t* const input = bus.input[side];
        if (route.dry && unit) sendSide<true, true>(own, dry, input, route.level, frames);
        else if (route.dry) sendSide<true, false>(own, dry, input, route.level, frames);
        else if (unit) sendSide<false, true>(own, dry, input, route.level, frames);
        else sendSide<false, false>(own, dry, input, route.level, frames);
    }
    bus.fed = true;
}

void zolBuses::widen(zolBus& bus, unsigned int frames, bool stereo) {
    if (!bus.wide) {
        memset(bus.wideInput, 0, sizeof bus.wideInput);
        bus.wide = true;
    }
    for (unsigned int side = 0; side < (stereo ? 2u : 1u); ++side) {
        for (unsigned int i = 0; i < frames; ++i) bus.wideInput[side][i] += bus.input[side][i];
        memset(bus.input[side], 0, frames * sizeof(int32_t));
    }
}

bool zolBuses::ringing() const {
    for (unsigned int b = 0; b < count; ++b)
        if (buses[b].ringing) return true;
    return false;
}

void zolBuses::measureKeys(unsigned int frames, bool stereo) {
    for (unsigned int b = 0; b < count; ++b) {
        zolBus& bus = buses[b];
        const unsigned int key = bus.settings.duckKey.load(relaxed);
        bus.keyPeak = 0;
        if (key == 0 || key > count || !buses[key - 1].fed) continue;
        const zolBus& keyBus = buses[key - 1];
        int64_t peak = 0;
        for (unsigned int side = 0; side < (stereo ? 2u : 1u); ++side)
            for (unsigned int i = 0; i < frames; ++i) {
                const int64_t v = keyBus.wide ? keyBus.wideInput[side][i] + keyBus.input[side][i] : keyBus.input[side][i];
                peak = v > peak ? v : (-v > peak ? -v : peak);
            }
        bus.keyPeak = peak > INT32_MAX ? INT32_MAX : static_cast<int32_t>(peak);
    }
}

void zolBuses::glideDuck(zolBus& bus, unsigned int frames) {
    const int32_t target = duckTarget(bus);
    const int64_t down = static_cast<int64_t>(bus.settings.duckAttackStep.load(relaxed)) * frames;
    const int64_t up = static_cast<int64_t>(bus.settings.duckReleaseStep.load(relaxed)) * frames;
    const int64_t level = bus.duckLevel;
    if (level > target) bus.duckLevel = level - down > target ? static_cast<int32_t>(level - down) : target;
    else if (level < target) bus.duckLevel = level + up < target ? static_cast<int32_t>(level + up) : target;
}

namespace {
// One side of a bus through one section at the line's own scale: direct form I in 64 bits,
// rounded once. The designs' coefficients stay below 2 (feedback), 2 (forward, at gain 1) in
// magnitude, so that with lines saturated at 2^30 no sum reaches 2^61.
int32_t filterLine(const zolBiquadCoefficients& c, zolBiquadHistory& h, int32_t* line, unsigned int count) {
    constexpr int64_t half = int64_t{1} << (zolBiquadFractionBits - 1);
    int64_t x1 = h.x1, x2 = h.x2, y1 = h.y1, y2 = h.y2;
    int32_t peak = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const int64_t x = line[i];
        const int32_t y = zolSaturateLine(
            (int64_t{c.b0} * x + int64_t{c.b1} * x1 + int64_t{c.b2} * x2 - int64_t{c.a1} * y1 - int64_t{c.a2} * y2 + half) >>
            zolBiquadFractionBits);
        line[i] = y;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        const int32_t magnitude = y < 0 ? -y : y;
        peak = magnitude > peak ? magnitude : peak;
    }
    h = {static_cast<int32_t>(x1), static_cast<int32_t>(x2), static_cast<int32_t>(y1), static_cast<int32_t>(y2), {}, {}, 0};
    return peak;
}
} // namespace

int32_t zolBuses::filter(zolBus& bus, unsigned int frames, bool stereo, int32_t* inLeft, int32_t* inRight) {
    zolFilterVoice& voice = bus.filter;
    // A bus has one playback, its whole life; a filter that starts on a silent bus begins at rest.
    const bool resting = !bus.ringing;
    zolFilterTake(bus.settings.filter, voice, 1);
    if (!voice.active) return 0;
    if (resting) voice.history[0] = voice.history[1] = zolBiquadHistory{};
    int32_t peak = 0;
    for (unsigned int done = 0; done < frames;) {
        const unsigned int steady = zolFilterSteadyFrames(voice);
        const unsigned int piece = frames - done < steady ? frames - done : steady;
        const zolBiquadCoefficients c = zolFilterCoefficients(voice);
        for (unsigned int side = 0; side < (stereo ? 2u : 1u); ++side) {
            const int32_t p = filterLine(c, voice.history[side], (side ? inRight : inLeft) + done, piece);
            peak = p > peak ? p : peak;
        }
        zolFilterAdvance(voice, piece);
        done += piece;
    }
    return peak;
}

void zolBuses::run(zolBus& bus, unsigned int frames, bool stereo, int32_t* left, int32_t* right) {
    const zolBusSettings& settings = bus.settings;
    const unsigned int effect = settings.effect.load(relaxed);
    if (effect != bus.effectInUse) {
        bus.effectInUse = effect;
        bus.stale = true;
    }
    const unsigned int sides = stereo ? 2 : 1;
    int32_t* const inLeft = effectIn;
    int32_t* const inRight = effectIn + zolMixSubBlockFrames;
    if (bus.wide) widen(bus, frames, stereo);
    for (unsigned int side = 0; side < sides; ++side) {
        int32_t* const narrow = side ? inRight : inLeft;
        if (bus.wide) {
            for (unsigned int i = 0; i < frames; ++i) narrow[i] = zolSaturateLine(bus.wideInput[side][i]);
        } else {
            for (unsigned int i = 0; i < frames; ++i) narrow[i] = zolSaturateLine(bus.input[side][i]);
            memset(bus.input[side], 0, frames * sizeof(int32_t));
        }
    }
    bus.wide = false;
    bus.headroom = 0x7FFFFFFF;
    const int32_t filtered = filter(bus, frames, stereo, inLeft, inRight);
    int32_t* const wetLeft = wet;
    int32_t* const wetRight = wet + zolMixSubBlockFrames;
    int32_t magnitude = 0; // below quietLevel while nothing audible is left
    unsigned int tail = 0;
    if (effect == zolBusEcho) {
        if (bus.stale) bus.echo.clear();
        const zolEchoParams p{settings.echoDelay.load(relaxed), settings.echoFeedback.load(relaxed),
                              settings.echoDamping.load(relaxed)};
        magnitude = bus.echo.process(p, stereo, inLeft, inRight, wetLeft, wetRight, frames);
        tail = p.delayFrames + 1;
    } else if (effect == zolBusReverb) {
        if (bus.stale) bus.reverb.clear();
        zolReverbParams p;
        for (unsigned int side = 0; side < 2; ++side)
            for (unsigned int c = 0; c < zolReverbCombs; ++c)
                p.combFeedback[side][c] = settings.reverbFeedback[side][c].load(relaxed);
        p.damping = settings.reverbDamping.load(relaxed);
        magnitude = bus.reverb.process(p, stereo, inLeft, inRight, wetLeft, wetRight, frames);
        tail = bus.reverb.tailFrames();
    } else {
        memcpy(wetLeft, inLeft, frames * sizeof(int32_t));
        if (stereo) memcpy(wetRight, inRight, frames * sizeof(int32_t));
    }
    bus.stale = false;
    // A filter rings on after its input ends, as an effect's lines do.
    if (bus.filter.active) {
        magnitude = filtered > magnitude ? filtered : magnitude;
        tail = tail > zolMixSubBlockFrames ? tail : zolMixSubBlockFrames;
    }
    if (bus.fed || magnitude >= quietLevel) bus.quietFrames = 0;
    else bus.quietFrames += frames;
    bus.ringing = bus.quietFrames < tail;
    // A tail that died away leaves no more than quiet values behind: the next use starts clean.
    if (!bus.ringing) bus.stale = true;
    bus.fed = false;

    const int64_t gain = settings.gain.load(relaxed);
    const int32_t target = duckTarget(bus);
    const int32_t down = settings.duckAttackStep.load(relaxed);
    const int32_t up = settings.duckReleaseStep.load(relaxed);
    int32_t duck = bus.duckLevel;
    for (unsigned int i = 0; i < frames; ++i) {
        duck = glide(duck, target, down, up);
        const int64_t g = (gain * duck) >> 24; // Q12
        left[i] += clampOutput((wetLeft[i] * g) >> 12);
        if (stereo) right[i] += clampOutput((wetRight[i] * g) >> 12);
    }
    bus.duckLevel = duck;
}

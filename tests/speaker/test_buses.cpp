// Buses: what a send adds beside the dry sound, tails that play on and then cost nothing,
// ducking under another bus, a bus's filter, and the setters' checks.
#include <gtest/gtest.h>

#include <math.h>

#include <limits>

#include "speaker/zolSpeakerState.hpp"
#include "zol.h"
#include "zolBusScene.hpp"

namespace {
constexpr unsigned int rate = 24000;

std::vector<int16_t> tone(unsigned int frames, double hz, int amplitude) {
    std::vector<int16_t> samples(frames);
    for (unsigned int i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(lround(amplitude * sin(2 * 3.14159265358979323846 * hz * i / rate)));
    return samples;
}

// The largest magnitude of one side over [first, first + count) frames of stereo output.
int peakOf(const std::vector<int16_t>& out, unsigned int side, size_t first, size_t count) {
    int peak = 0;
    for (size_t f = first; f < first + count && 2 * f + side < out.size(); ++f) {
        const int v = abs(out[2 * f + side]);
        peak = v > peak ? v : peak;
    }
    return peak;
}
} // namespace

TEST(Buses, ASendAddsBesideTheDrySound) {
    // One tone through a plain bus, each way of sending it, against the same tone unsent.
    struct Case {
        const char* name;
        unsigned int bus;
        float level;
        bool dry;
        float gain;
        double expected; // the output over the unsent one
    };
    const Case cases[] = {
        {"wet only at level 1 is the dry sound exactly", 1, 1.0f, false, 1.0f, 1.0},
        {"dry stays and the bus adds half", 1, 0.5f, true, 1.0f, 1.5},
        {"a bus at gain 0 leaves the dry sound", 1, 1.0f, true, 0.0f, 1.0},
        {"the bus's gain scales the send", 1, 0.25f, false, 2.0f, 0.5},
        {"a bus the speaker lacks is not heard", 3, 1.0f, true, 1.0f, 1.0},
        {"level 0 sends nothing", 1, 0.0f, true, 1.0f, 1.0},
    };
    const std::vector<int16_t> samples = tone(4000, 440, 12000);
    zolBusScene plain(0, rate);
    plain.play(plain.sound(samples, rate));
    const std::vector<int16_t> unsent = plain.render(4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zolBusScene scene(2, rate);
        ASSERT_EQ(0, scene.open);
        ASSERT_EQ(0, scene.speaker.busGain(1, c.gain));
        zolChannel* channel = scene.play(scene.sound(samples, rate));
        ASSERT_EQ(0, channel->send(c.bus, c.level, c.dry));
        EXPECT_EQ(c.bus, channel->sendBus());
        const std::vector<int16_t> out = scene.render(4000);
        if (c.expected == 1.0) {
            EXPECT_TRUE(out == unsent);
            continue;
        }
        for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(c.expected * unsent[i], out[i], 2.0) << i;
    }
}

TEST(Buses, EveryStartBeginsUnsentAndAFadingTailKeepsItsSend) {
    zolBusScene scene(1, rate);
    ASSERT_EQ(0, scene.speaker.busEcho(1, 0.01f, 0.0f, 0.0f));
    zolSound& sound = scene.sound(tone(2000, 300, 8000), rate);
    zolChannel* channel = scene.play(sound, true);
    ASSERT_EQ(0, channel->send(1, 1.0f, false));
    scene.render(500);
    // A ramped stop hands the playback to a hidden voice, send and all: the echo hears its fade.
    scene.speaker.stopSounds(ZOL_DECLICK_MS);
    const std::vector<int16_t> after = scene.render(2000);
    EXPECT_GT(peakOf(after, 0, 0, 400), 1000);
    EXPECT_EQ(0, peakOf(after, 0, 600, 1400));
    channel = scene.play(sound);
    EXPECT_EQ(0u, channel->sendBus());
    EXPECT_GT(peakOf(scene.render(200), 0, 0, 200), 1000); // heard dry again
}

TEST(Buses, ATailPlaysOnAfterItsLastVoiceThenCostsNothing) {
    zolBusScene scene(1, rate);
    zolSpeakerState& state = *zolTestAccess::speakerState(scene.speaker);
    ASSERT_EQ(0, scene.speaker.busReverb(1, 0.3f, 0.0f));
    ASSERT_EQ(0, scene.play(scene.sound(tone(1000, 500, 20000), rate))->send(1, 1.0f, false));
    const std::vector<int16_t> first = scene.render(rate / 5);
    EXPECT_EQ(0u, scene.speaker.playingChannelSounds());
    EXPECT_GT(peakOf(first, 0, 3000, 1000), 20); // the voice ended at frame 1000: the tail goes on
    EXPECT_TRUE(state.buses.ringing());
    // Some 70 dB below its loudest it has nothing audible left and the mixer passes it by.
    scene.render(rate);
    EXPECT_FALSE(state.buses.ringing());
    const unsigned int quiet = state.buses.buses[0].quietFrames;
    EXPECT_EQ(0, peakOf(scene.render(rate / 10), 0, 0, rate / 10));
    EXPECT_EQ(quiet, state.buses.buses[0].quietFrames); // the reverb no longer runs
    // A new send starts from clean lines: the same voice gives the same response.
    ASSERT_EQ(0, scene.play(scene.sound(tone(1000, 500, 20000), rate))->send(1, 1.0f, false));
    EXPECT_TRUE(scene.render(rate / 5) == first);
}

TEST(Buses, AMusicBusDipsUnderTheDialogueBusAndComesBack) {
    // Music hard left on bus 1 (wet only), dialogue hard right on bus 2; bus 1 ducks to 0.25
    // over 10 ms while bus 2 carries sound, and returns over 100 ms after.
    zolBusScene scene(2, rate);
    ASSERT_EQ(0, scene.speaker.busDucking(1, 2, 0.25f, 0.01f, 0.1f));
    zolChannel* music = scene.play(scene.sound(tone(rate, 200, 10000), rate), true, 0);
    ASSERT_EQ(0, music->send(1, 1.0f, false));
    const std::vector<int16_t> before = scene.render(rate / 4);
    const int full = peakOf(before, 0, rate / 8, rate / 8);
    EXPECT_GT(full, 9900);
    zolChannel* dialogue = scene.play(scene.sound(tone(rate / 2, 700, 10000), rate), false, 255);
    ASSERT_EQ(0, dialogue->send(2, 1.0f, false));
    const std::vector<int16_t> during = scene.render(rate / 2);
    // After the attack the music sits at a quarter; the dialogue itself is untouched.
    EXPECT_NEAR(0.25 * full, peakOf(during, 0, rate / 20, rate / 4), 0.01 * full);
    EXPECT_GT(peakOf(during, 1, rate / 20, rate / 4), 9900);
    // The way down is a glide, not a step: the first 5 ms are still above half.
    EXPECT_GT(peakOf(during, 0, 0, rate / 200), full / 2);
    const std::vector<int16_t> after = scene.render(rate / 2);
    EXPECT_LT(peakOf(after, 0, 0, rate / 50), full / 2);    // recovering
    EXPECT_NEAR(full, peakOf(after, 0, rate / 4, rate / 8), 0.01 * full); // back after the release
    // Ducking off: the music stays full while the dialogue plays.
    ASSERT_EQ(0, scene.speaker.busDucking(1, 0, 1.0f, 0.0f, 0.0f));
    ASSERT_EQ(0, scene.play(scene.sound(tone(rate / 2, 700, 10000), rate), false, 255)->send(2, 1.0f, false));
    EXPECT_NEAR(full, peakOf(scene.render(rate / 4), 0, rate / 20, rate / 8), 0.01 * full);
}

TEST(Buses, SettersRefuseWhatIsNotANumberInRangeAndChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    zolBusScene scene(2, rate);
    zolSpeaker& s = scene.speaker;
    ASSERT_EQ(0, s.busEcho(1, 0.1f, 0.5f, 0.2f));
    struct Case {
        const char* name;
        int result;
    };
    zolChannel* channel = s.channel(1);
    const Case cases[] = {
        {"gain NaN", s.busGain(1, nan)},
        {"gain inf", s.busGain(1, inf)},
        {"gain negative", s.busGain(1, -0.5f)},
        {"gain above 4", s.busGain(1, 4.5f)},
        {"bus 0", s.busGain(0, 1.0f)},
        {"bus past the count", s.busGain(3, 1.0f)},
        {"echo delay NaN", s.busEcho(1, nan, 0.5f, 0.0f)},
        {"echo delay above 1 s", s.busEcho(1, 1.5f, 0.5f, 0.0f)},
        {"echo delay 0", s.busEcho(1, 0.0f, 0.5f, 0.0f)},
        {"echo feedback -inf", s.busEcho(1, 0.1f, -inf, 0.0f)},
        {"echo feedback 1", s.busEcho(1, 0.1f, 1.0f, 0.0f)},
        {"echo damping NaN", s.busEcho(1, 0.1f, 0.5f, nan)},
        {"reverb decay inf", s.busReverb(1, inf, 0.5f)},
        {"reverb decay below 0.1 s", s.busReverb(1, 0.05f, 0.5f)},
        {"reverb decay above 30 s", s.busReverb(1, 31.0f, 0.5f)},
        {"reverb damping above 1", s.busReverb(1, 1.0f, 1.5f)},
        {"ducking by itself", s.busDucking(1, 1, 0.5f, 0.1f, 0.1f)},
        {"ducking by a bus past the count", s.busDucking(1, 3, 0.5f, 0.1f, 0.1f)},
        {"ducked gain NaN", s.busDucking(1, 2, nan, 0.1f, 0.1f)},
        {"attack inf", s.busDucking(1, 2, 0.5f, inf, 0.1f)},
        {"release negative", s.busDucking(1, 2, 0.5f, 0.1f, -1.0f)},
        {"filter frequency NaN", s.busFilter(1, zolFilter{ZOL_FILTER_LOWPASS, nan, 0.7071f, 1.0f, 1.0f})},
        {"filter above 0.49 x the rate", s.busFilter(1, zolFilter{ZOL_FILTER_HIGHPASS, 12000.0f, 0.7071f, 1.0f, 1.0f})},
        {"filter q above the limit", s.busFilter(1, zolFilter{ZOL_FILTER_BANDPASS, 1000.0f, 25.0f, 1.0f, 1.0f})},
        {"filter gainHF inf", s.busFilter(1, zolFilter{ZOL_FILTER_EFX_LOWPASS, 0.0f, 0.0f, 1.0f, inf})},
        {"filter of an unknown type", s.busFilter(1, zolFilter{9, 1000.0f, 0.7071f, 1.0f, 1.0f})},
        {"filter on a bus past the count", s.busFilter(3, zolFilter{ZOL_FILTER_LOWPASS, 1000.0f, 0.7071f, 1.0f, 1.0f})},
        {"send level NaN", channel->send(1, nan)},
        {"send level above 1", channel->send(1, 1.5f)},
        {"send to a bus past the limit", channel->send(ZOL_BUS_LIMIT + 1, 0.5f)},
    };
    for (const Case& c : cases) EXPECT_EQ(ZOL_ERROR_BAD_VALUE, c.result) << c.name;
    const zolBusSettings& settings = zolTestAccess::speakerState(s)->buses.buses[0].settings;
    EXPECT_EQ(static_cast<unsigned int>(zolBusEcho), settings.effect.load());
    EXPECT_EQ(4096, settings.gain.load());
    EXPECT_EQ(rate / 10, settings.echoDelay.load());
    EXPECT_EQ(0u, settings.duckKey.load());
    EXPECT_EQ(0u, channel->sendBus());
    EXPECT_EQ(1, settings.filter.middle.load() & 3); // nothing published

    // The count is set before open and kept; a closed speaker has no buses to set.
    EXPECT_EQ(ZOL_ERROR_ALREADY_OPEN, s.buses(1));
    EXPECT_EQ(2u, s.buses());
    s.close();
    EXPECT_EQ(ZOL_ERROR_NOT_OPEN, s.busGain(1, 1.0f));
    EXPECT_EQ(ZOL_ERROR_NOT_OPEN, s.busFilter(1, zolFilter{ZOL_FILTER_NONE, 0, 0, 0, 0}));
    EXPECT_EQ(ZOL_ERROR_BAD_VALUE, s.buses(ZOL_BUS_LIMIT + 1));
    EXPECT_EQ(0, s.buses(ZOL_BUS_LIMIT));
    EXPECT_EQ(ZOL_BUS_LIMIT, s.buses());
}

namespace {
double rmsOf(const std::vector<int16_t>& out, size_t first, size_t count) {
    double sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += static_cast<double>(out[i]) * out[i];
    return sqrt(sum / count);
}
} // namespace

// A bus's filter shapes its input as the same filter shapes a voice: tones through each type,
// wet only, against the tone filtered on the voice itself (stereo output, both sides).
TEST(BusFilter, ShapesTheBusAsTheSameFilterShapesAVoice) {
    struct Case {
        const char* name;
        zolFilter filter;
        double hz;
    };
    const Case cases[] = {
        {"low-pass, in the pass band", {ZOL_FILTER_LOWPASS, 2000.0f, 0.7071f, 1.0f, 1.0f}, 500},
        {"low-pass, an octave above", {ZOL_FILTER_LOWPASS, 2000.0f, 0.7071f, 1.0f, 1.0f}, 4000},
        {"resonant low-pass at its peak", {ZOL_FILTER_LOWPASS, 1000.0f, 4.0f, 0.5f, 1.0f}, 1000},
        {"high-pass below its corner", {ZOL_FILTER_HIGHPASS, 3000.0f, 0.7071f, 1.0f, 1.0f}, 1000},
        {"band-pass off centre", {ZOL_FILTER_BANDPASS, 1500.0f, 2.0f, 1.0f, 1.0f}, 2200},
        {"EFX low-pass above 5 kHz", {ZOL_FILTER_EFX_LOWPASS, 0.0f, 0.0f, 0.8f, 0.1f}, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> samples = tone(6000, c.hz, 12000);
        zolBusScene onVoice(0, rate);
        zolChannel* voice = onVoice.play(onVoice.sound(samples, rate), false, 64);
        ASSERT_EQ(ZOL_OK, zolChannel_setFilter(voice, &c.filter));
        zolBusScene onBus(1, rate);
        ASSERT_EQ(ZOL_OK, onBus.speaker.busFilter(1, c.filter));
        ASSERT_EQ(0, onBus.play(onBus.sound(samples, rate), false, 64)->send(1, 1.0f, false));
        const std::vector<int16_t> expected = onVoice.render(6000), out = onBus.render(6000);
        // Past the first frames' transient, over whole periods of most tones.
        const double db = 20 * log10(rmsOf(out, 4000, 6000) / rmsOf(expected, 4000, 6000));
        EXPECT_NEAR(0.0, db, 0.2);
        EXPECT_GT(rmsOf(out, 4000, 6000), 20.0);
    }
}

// No filter, or one ended and glided out, leaves the bus's output byte for byte as a bus never
// filtered; a filter on a bus with no effect rings out after its last voice ends.
TEST(BusFilter, NoneLeavesNoTraceAndAFilterRingsOut) {
    const std::vector<int16_t> samples = tone(8000, 3000, 12000);
    zolBusScene plain(1, rate), none(1, rate), ended(1, rate);
    for (zolBusScene* scene : {&plain, &none, &ended})
        ASSERT_EQ(0, scene->play(scene->sound(samples, rate))->send(1, 1.0f, false));
    ASSERT_EQ(ZOL_OK, none.speaker.busFilter(1, zolFilter{ZOL_FILTER_NONE, 0, 0, 0, 0}));
    ASSERT_EQ(ZOL_OK, ended.speaker.busFilter(1, zolFilter{ZOL_FILTER_LOWPASS, 500.0f, 0.7071f, 1.0f, 1.0f}));
    const std::vector<int16_t> reference = plain.render(2000);
    EXPECT_EQ(reference, none.render(2000));
    EXPECT_LT(rmsOf(ended.render(2000), 1000, 2000), 0.1 * rmsOf(reference, 1000, 2000));
    ASSERT_EQ(ZOL_OK, ended.speaker.busFilter(1, zolFilter{ZOL_FILTER_NONE, 0, 0, 0, 0}));
    plain.render(ZOL_FILTER_GLIDE_FRAMES);
    ended.render(ZOL_FILTER_GLIDE_FRAMES);
    EXPECT_EQ(plain.render(2000), ended.render(2000));

    // A resonant low-pass at the tone's frequency holds the tone on after the sound's last frame.
    zolBusScene ringing(1, rate);
    ASSERT_EQ(ZOL_OK, ringing.speaker.busFilter(1, zolFilter{ZOL_FILTER_LOWPASS, 3000.0f, 20.0f, 0.05f, 1.0f}));
    ASSERT_EQ(0, ringing.play(ringing.sound(tone(1000, 3000, 12000), rate))->send(1, 1.0f, false));
    ringing.render(1000);
    EXPECT_GT(peakOf(ringing.render(64), 0, 0, 64), 50);
    ringing.render(rate);
    EXPECT_FALSE(zolTestAccess::speakerState(ringing.speaker)->buses.ringing());
}

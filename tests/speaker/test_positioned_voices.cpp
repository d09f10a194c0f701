// Positioned voices and the constant-power pan law: the setters refuse values that are not
// finite, the pan follows the law (a voice at either side plays on that side alone), gains glide
// over a block, the doppler pitch follows OpenAL's formula, a start clears a voice's place, and
// the virtual voices rank positioned voices by their distance gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zolDopplerMotions.hpp"
#include "zolPitchMeter.hpp"
#include "zolTestAccess.hpp"

namespace {
constexpr unsigned int rate = 44100;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr double pi = 3.14159265358979323846;

// A 16-bit mono sound at the output's rate: a sine of 441 Hz (exactly 100 frames a period) or
// a constant sample, looping.
struct Tone {
    explicit Tone(bool sine, int amplitude = 16384) : samples(200) {
        for (unsigned int i = 0; i < 100; ++i) {
            const int v = sine ? static_cast<int>(std::lround(amplitude * std::sin(2 * pi * i / 100))) : amplitude;
            samples[2 * i] = static_cast<unsigned char>(v & 0xFF);
            samples[2 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
        }
        zolTestAccess::setPcm(sound, samples.data(), 100, false, false, rate);
        sound.loop(true);
    }
    std::vector<unsigned char> samples;
    zolSound sound;
};

// A stereo 16-bit speaker on the render driver, and its output as frames of two samples.
struct Stage {
    explicit Stage(unsigned int voices = 4, unsigned int quality = 0) {
        speaker.quality(quality);
        EXPECT_EQ(0, speaker.open(&driver, rate, 16, true, 0, voices));
    }
    // Starts the sound paused, lets setup place it, then resumes it.
    zolSoundChannel& start(zolSound& sound, const std::function<void(zolSoundChannel&)>& setup) {
        const int number = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED);
        EXPECT_GE(number, 0);
        zolSoundChannel& channel = *static_cast<zolSoundChannel*>(speaker.channel(number));
        setup(channel);
        channel.resume();
        return channel;
    }
    // In blocks of at most 1,000 frames, as the refill thread renders.
    std::vector<int16_t> render(unsigned int frames) {
        std::vector<unsigned char> bytes(4 * frames);
        for (unsigned int done = 0; done < frames; done += 1000)
            EXPECT_EQ(0, driver.render(bytes.data() + 4 * done, static_cast<int>(4 * std::min(1000u, frames - done))));
        std::vector<int16_t> samples(2 * frames);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return samples;
    }
    zolRenderDriver driver;
    zolSpeaker speaker;
};

// Root mean square of one side (0 left, 1 right) of interleaved stereo frames.
double rms(const std::vector<int16_t>& frames, int side) {
    double sum = 0;
    for (size_t i = side; i < frames.size(); i += 2) sum += static_cast<double>(frames[i]) * frames[i];
    return std::sqrt(sum / (frames.size() / 2));
}

double decibels(double ratio) { return 20 * std::log10(ratio); }
} // namespace

TEST(PositionedVoices, SettersRefuseValuesThatAreNotFiniteAndKeepWhatWasSet) {
    Tone tone(false);
    Stage stage;
    zolSoundChannel& channel = stage.start(tone.sound, [](zolSoundChannel&) {});
    ASSERT_EQ(ZOL_OK, channel.place(-1, 0, 0));
    struct Case {
        const char* name;
        std::function<int()> set;
    };
    zolSpeaker& s = stage.speaker;
    const std::vector<Case> refused = {
        {"place NaN", [&] { return channel.place(notANumber, 0, 0); }},
        {"place +infinity", [&] { return channel.place(0, infinity, 0); }},
        {"place -infinity", [&] { return channel.place(0, 0, -infinity); }},
        {"velocity NaN", [&] { return channel.velocity(0, notANumber, 0); }},
        {"direction infinity", [&] { return channel.direction(infinity, 0, 0); }},
        {"cone NaN", [&] { return channel.cone(notANumber, 360, 0); }},
        {"cone angle past 360", [&] { return channel.cone(0, 361, 0); }},
        {"cone outer gain above 1", [&] { return channel.cone(90, 180, 1.5f); }},
        {"distances infinity", [&] { return channel.distances(1, infinity, 1); }},
        {"negative rolloff", [&] { return channel.distances(1, 10, -1); }},
        {"unknown pan law", [&] { return channel.panLaw(2); }},
        {"listener NaN", [&] { return s.listenerPosition(notANumber, 0, 0); }},
        {"listener velocity infinity", [&] { return s.listenerVelocity(0, 0, infinity); }},
        {"orientation NaN", [&] { return s.listenerOrientation(0, 0, -1, 0, notANumber, 0); }},
        {"unknown distance model", [&] { return s.distanceModel(7); }},
        {"negative doppler factor", [&] { return s.dopplerFactor(-1); }},
        {"doppler factor NaN", [&] { return s.dopplerFactor(notANumber); }},
        {"speed of sound 0", [&] { return s.speedOfSound(0); }},
        {"speed of sound infinity", [&] { return s.speedOfSound(infinity); }},
    };
    for (const Case& c : refused) EXPECT_EQ(ZOL_ERROR_BAD_VALUE, c.set()) << c.name;
    // Still on the left alone, at full gain: nothing refused reached the voice or the listener.
    const std::vector<int16_t> out = stage.render(2048);
    EXPECT_EQ(0.0, rms(out, 1));
    EXPECT_NEAR(16384 * std::sqrt(2.0) / 2, rms(out, 0), 2);
    EXPECT_EQ(ZOL_DISTANCE_INVERSE_CLAMPED, s.distanceModel());
    EXPECT_TRUE(channel.placed());
    EXPECT_STREQ("a value that is not finite or lies outside its range", zolUtility::resultText(ZOL_ERROR_BAD_VALUE));
}

// The constant-power law: sqrt(2) x cos and sqrt(2) x sin of the angle from the left, for a
// positioned voice by its direction and for any voice by its pan under ZOL_PAN_CONSTANT_POWER.
TEST(PositionedVoices, PanFollowsTheConstantPowerLawAndEitherSidePlaysAlone) {
    struct Case {
        const char* name;
        double x, z;   // where the voice is (positioned), or pan 0..255 in x (pan law)
        bool placed;
        double angle;  // 0: the left alone, pi/2: the right alone
    };
    const std::vector<Case> cases = {
        {"left", -1, 0, true, 0},
        {"right", 1, 0, true, pi / 2},
        {"ahead", 0, -1, true, pi / 4},
        {"behind", 0, 1, true, pi / 4},
        {"30 degrees right", std::sin(pi / 6), -std::cos(pi / 6), true, (1 + 0.5) / 2 * pi / 2},
        {"60 degrees left, far", -5 * std::sin(pi / 3), -5 * std::cos(pi / 3), true,
         (1 - std::sin(pi / 3)) / 2 * pi / 2},
        {"pan 0", 0, 0, false, 0},
        {"pan 64", 64, 0, false, 64.0 / 256 * pi / 2},
        {"pan 128", 128, 0, false, pi / 4},
        {"pan 192", 192, 0, false, 192.0 / 256 * pi / 2},
        {"pan 255", 255, 0, false, pi / 2},
    };
    for (const Case& c : cases) {
        Tone tone(true);
        Stage stage;
        // The distance model off: only the direction matters.
        stage.speaker.distanceModel(ZOL_DISTANCE_NONE);
        stage.start(tone.sound, [&](zolSoundChannel& channel) {
            if (c.placed) {
                channel.place(static_cast<float>(c.x), 0, static_cast<float>(c.z));
            } else {
                channel.pan(static_cast<unsigned int>(c.x));
                channel.panLaw(ZOL_PAN_CONSTANT_POWER);
            }
        });
        const std::vector<int16_t> out = stage.render(4400);
        // Gain 64 of 128 at the centre: half the sine's amplitude on each side.
        const double centre = 16384 / std::sqrt(2.0) / 2;
        const double left = std::sqrt(2.0) * std::cos(c.angle), right = std::sqrt(2.0) * std::sin(c.angle);
        if (left < 1e-9) EXPECT_EQ(0.0, rms(out, 0)) << c.name;
        else EXPECT_NEAR(0, decibels(rms(out, 0) / (centre * left)), 0.1) << c.name;
        if (right < 1e-9) EXPECT_EQ(0.0, rms(out, 1)) << c.name;
        else EXPECT_NEAR(0, decibels(rms(out, 1) / (centre * right)), 0.1) << c.name;
    }
}

// At the centre the constant-power law is the linear law, byte for byte.
TEST(PositionedVoices, ConstantPowerCentreIsTheLinearCentre) {
    Tone tone(true);
    std::vector<int16_t> outputs[2];
    for (unsigned int law = 0; law < 2; ++law) {
        Stage stage;
        stage.start(tone.sound, [&](zolSoundChannel& channel) { channel.panLaw(law); });
        outputs[law] = stage.render(1000);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// A voice moved from the left to the right between blocks crosses over during the next block in
// steps no larger than the glide's, not at once.
TEST(PositionedVoices, AMoveGlidesOverTheNextBlock) {
    Tone tone(false, 8192);
    Stage stage;
    zolSoundChannel& channel = stage.start(tone.sound, [](zolSoundChannel& c) { c.place(-1, 0, 0); });
    const unsigned int block = 1320;
    const std::vector<int16_t> before = stage.render(block);
    EXPECT_EQ(0, before[2 * (block - 1) + 1]);
    const int16_t leftBefore = before[2 * (block - 1)];
    channel.place(1, 0, 0);
    const std::vector<int16_t> during = stage.render(block);
    const std::vector<int16_t> after = stage.render(block);
    EXPECT_EQ(0, after[0]);
    const int16_t rightAfter = after[1];
    EXPECT_EQ(leftBefore, rightAfter);
    // Each frame moves each side by about a block's share of the whole way, never more.
    const int most = leftBefore / static_cast<int>(block) + 2;
    int16_t left = leftBefore, right = 0;
    for (unsigned int i = 0; i < block; ++i) {
        EXPECT_LE(std::abs(during[2 * i] - left), most) << "frame " << i;
        EXPECT_LE(std::abs(during[2 * i + 1] - right), most) << "frame " << i;
        left = during[2 * i];
        right = during[2 * i + 1];
    }
    EXPECT_LE(std::abs(left), most);
    EXPECT_LE(std::abs(right - rightAfter), most);
}

// The doppler pitch, measured from the rendered tone's zero crossings, within 1 cent of
// OpenAL's formula (zolDopplerMotions.hpp).
TEST(PositionedVoices, DopplerPitchFollowsOpenAlsFormula) {
    for (const zolDopplerMotion& m : zolDopplerMotions()) {
        Tone tone(true);
        Stage stage(4, ZOL_QUALITY_BEST);
        stage.speaker.dopplerFactor(m.factor);
        stage.speaker.speedOfSound(m.speed);
        stage.speaker.listenerVelocity(m.listener, 0, 0);
        stage.start(tone.sound, [&](zolSoundChannel& channel) {
            channel.place(-10, 0, 0);
            channel.velocity(m.voice, 0, 0);
        });
        const double expected = zolDopplerFormula(m);
        const double measured = zolMeasureFrequency(stage.render(2 * rate), rate / 10, rate) / 441.0;
        if (expected == 0) EXPECT_EQ(0, measured) << m.name;
        else EXPECT_NEAR(0, 1200 * std::log2(measured / expected), 1.0) << m.name << ": " << measured << " for " << expected;
    }
}

TEST(PositionedVoices, AStartClearsThePlaceAndThePanLaw) {
    Tone tone(false);
    Stage stage(1);
    zolSoundChannel& channel = stage.start(tone.sound, [](zolSoundChannel& c) {
        c.place(5, 0, 0);
        c.panLaw(ZOL_PAN_CONSTANT_POWER);
    });
    stage.render(100);
    channel.stop();
    ASSERT_EQ(stage.speaker.maxChannelMusics(), static_cast<unsigned int>(stage.speaker.playSound(&tone.sound, 0)));
    EXPECT_FALSE(channel.placed());
    EXPECT_EQ(ZOL_PAN_LINEAR, channel.panLaw());
    // Plays at its volume in the centre again.
    const std::vector<int16_t> out = stage.render(100);
    EXPECT_EQ(out[198], out[199]);
    EXPECT_EQ(16384 / 2, out[198]);
}

// With two voices audible of four at one volume, the two nearer ones are mixed, alone.
TEST(PositionedVoices, VirtualVoicesRankByDistanceGain) {
    Tone tone(true);
    const float distances[] = {8, 1.5f, 30, 2};
    std::vector<int16_t> outputs[2];
    for (int scene = 0; scene < 2; ++scene) {
        Stage stage(4);
        if (scene == 0) stage.speaker.audibleVoices(2);
        for (float d : distances)
            if (scene == 0 || d < 5) stage.start(tone.sound, [&](zolSoundChannel& c) { c.place(0, 0, -d); });
        outputs[scene] = stage.render(3000);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
}

// The listener walks from one voice to the other: no host command touches either voice, yet the
// one it now stands beside must become the audible one.
TEST(PositionedVoices, ListenerWalkingToAnotherVoiceMakesItTheAudibleOne) {
    Tone tone(true);
    std::vector<int16_t> outputs[2];
    for (int scene = 0; scene < 2; ++scene) {
        Stage stage(2);
        stage.speaker.audibleVoices(1);
        if (scene == 0) stage.start(tone.sound, [&](zolSoundChannel& c) { c.place(0, 0, -1.5f); });
        stage.start(tone.sound, [&](zolSoundChannel& c) { c.place(0, 0, 8); });
        if (scene == 1) stage.speaker.listenerPosition(0, 0, 7);
        stage.render(3000);
        stage.speaker.listenerPosition(0, 0, 7);
        outputs[scene] = stage.render(3000);
        outputs[scene].erase(outputs[scene].begin(), outputs[scene].begin() + 2 * 2000);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
}

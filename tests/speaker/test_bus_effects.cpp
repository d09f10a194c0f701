// Reverb and echo buses: their impulse responses against the committed fixtures, the decay
// time measured from each, and tails that end.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "speaker/zolSpeakerState.hpp"
#include "zolBusScene.hpp"
#include "zolWaveImage.hpp"

namespace {
constexpr unsigned int rate = 24000;

// One response: the effect on bus 1 fed only (no dry sound) by one full-scale frame.
struct Response {
    const char* fixture;
    bool reverb;
    float seconds;  // the reverb's decay time, or the echo's delay
    float feedback; // the echo's
    float damping;
    float gain;     // the bus's
    double decay;   // the decay time the response should show, in seconds
    unsigned int frames;
};

const Response responses[] = {
    {"reverb_1s.wav", true, 1.0f, 0, 0.0f, 2.0f, 1.0, rate * 6 / 5},
    {"reverb_2s5_damped.wav", true, 2.5f, 0, 0.25f, 2.0f, 2.5, rate * 13 / 5},
    {"reverb_0s3.wav", true, 0.3f, 0, 0.0f, 2.0f, 0.3, rate * 2 / 5},
    // 60 dB in 3 / -log10(0.5) = 9.97 repeats of 50 ms.
    {"echo_50ms.wav", false, 0.05f, 0.5f, 0.0f, 1.0f, 0.05 * 3 / -log10(0.5), rate * 3 / 5},
};

std::vector<int16_t> impulseResponse(const Response& r) {
    zolBusScene scene(1, rate);
    EXPECT_EQ(0, scene.open);
    zolSound& impulse = scene.sound({32767}, rate);
    impulse.volume(64);
    if (r.reverb) EXPECT_EQ(0, scene.speaker.busReverb(1, r.seconds, r.damping));
    else EXPECT_EQ(0, scene.speaker.busEcho(1, r.seconds, r.feedback, r.damping));
    EXPECT_EQ(0, scene.speaker.busGain(1, r.gain));
    zolChannel* channel = scene.play(impulse);
    EXPECT_EQ(0, channel->send(1, 1.0f, false));
    return scene.render(r.frames);
}

zolWave::Bytes waveOf(const std::vector<int16_t>& samples) {
    zolWave::Bytes data;
    for (int16_t v : samples) zolWave::put16(data, static_cast<uint16_t>(v));
    return zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(2, rate, 16)), zolWave::chunk("data", data)});
}

std::string fixturePath(const char* name) { return std::string(ZOL_EFFECT_FIXTURES) + "/" + name; }

zolWave::Bytes readFile(const std::string& path) {
    zolWave::Bytes bytes;
    FILE* in = fopen(path.c_str(), "rb");
    if (!in) return bytes;
    unsigned char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(in);
    return bytes;
}
} // namespace

TEST(BusEffects, ImpulseResponsesMatchTheirFixturesAndDecayInTheirSetTime) {
    // ZOL_WRITE_EFFECT_FIXTURES=1 writes the fixtures instead (fixtures/effects/README.md).
    const bool writing = getenv("ZOL_WRITE_EFFECT_FIXTURES") != nullptr;
    for (const Response& r : responses) {
        SCOPED_TRACE(r.fixture);
        const std::vector<int16_t> response = impulseResponse(r);
        const zolWave::Bytes image = waveOf(response);
        if (writing) {
            FILE* out = fopen(fixturePath(r.fixture).c_str(), "wb");
            ASSERT_TRUE(out);
            fwrite(image.data(), 1, image.size(), out);
            fclose(out);
        }
        EXPECT_TRUE(image == readFile(fixturePath(r.fixture)));
        int peak = 0;
        for (int16_t v : response) peak = abs(v) > peak ? abs(v) : peak;
        EXPECT_LT(peak, 32767); // nothing clipped that the decay would measure
        // Damping shortens the decay of the highs only: a damped response is measured below 1 kHz.
        const double measured = zolDecayTime(zolFrameEnergy(response, 2, rate, r.damping > 0 ? 1000.0 : 0.0), rate);
        EXPECT_NEAR(r.decay, measured, 0.1 * r.decay);
    }
}

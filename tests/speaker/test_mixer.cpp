// The mixer's rules through a render driver: levels and pan law, folds, rounding, clipping,
// 8-bit output, steps, ends and loops, silence, and the exact bytes written.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zolTestAccess.hpp"

namespace {
// A speaker on a render driver with sounds made from literal samples.
struct Mix {
    zolRenderDriver driver;
    zolSpeaker speaker;
    std::vector<std::unique_ptr<zolSound>> sounds;
    std::vector<std::vector<unsigned char>> data;

    Mix(unsigned int rate, unsigned int bits, bool stereo, unsigned int soundChannels = 4, unsigned int music = 1) {
        EXPECT_EQ(0, speaker.open(&driver, rate, bits, stereo, music, soundChannels));
    }

    zolSound& pcm16(const std::vector<int>& samples, bool stereo, unsigned int rate) {
        std::vector<unsigned char> bytes;
        for (int s : samples) {
            bytes.push_back(static_cast<unsigned char>(s & 0xFF));
            bytes.push_back(static_cast<unsigned char>((s >> 8) & 0xFF));
        }
        return add(bytes, static_cast<unsigned int>(samples.size() / (stereo ? 2 : 1)), false, stereo, rate);
    }
    zolSound& pcm8(const std::vector<unsigned char>& bytes, bool stereo, unsigned int rate) {
        return add(bytes, static_cast<unsigned int>(bytes.size() / (stereo ? 2 : 1)), true, stereo, rate);
    }
    zolSound& add(const std::vector<unsigned char>& bytes, unsigned int frames, bool is8Bit, bool stereo,
                  unsigned int rate) {
        data.push_back(bytes);
        sounds.emplace_back(new zolSound());
        zolTestAccess::setPcm(*sounds.back(), data.back().data(), frames, is8Bit, stereo, rate);
        return *sounds.back();
    }

    zolSoundChannel& play(zolSound& sound) {
        const int number = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
        EXPECT_GE(number, 0);
        return *static_cast<zolSoundChannel*>(speaker.channel(number));
    }

    std::vector<unsigned char> render(int bytes) {
        std::vector<unsigned char> out(static_cast<size_t>(bytes), 0xAA);
        EXPECT_EQ(0, driver.render(out.data(), bytes));
        return out;
    }
    // Output samples as signed values: 16-bit little-endian, or 8-bit bytes as they are.
    std::vector<int> samples(int bytes) {
        const std::vector<unsigned char> out = render(bytes);
        std::vector<int> values;
        if (zolTestAccess::output16Bit(speaker)) {
            for (size_t i = 0; i + 1 < out.size(); i += 2) values.push_back(static_cast<int16_t>(out[i] | (out[i + 1] << 8)));
        } else {
            values.assign(out.begin(), out.end());
        }
        return values;
    }
};

struct PanCase {
    std::vector<int> frame; // one mono or stereo 16-bit source frame
    unsigned int pan;
    int left, right;
};
} // namespace

TEST(Mixer, PanLawAndStereoFold) {
    const PanCase cases[] = {
        {{10000}, 128, 5000, 5000}, {{10000}, 0, 10000, 0},    {{10000}, 1, 10000, 0},
        {{10000}, 64, 7500, 2500},  {{10000}, 127, 5078, 4921}, {{10000}, 129, 5000, 5000},
        {{10000}, 255, 78, 9921},   {{1000, -1000}, 128, 500, -500}, {{1000, -1000}, 127, 0, 0},
        {{1000, -1000}, 129, 0, 0}, {{1000, 3000}, 128, 500, 1500}, {{1000, 3000}, 0, 4000, 0},
        {{1000, 3000}, 64, 3000, 1000}, {{1000, 3000}, 255, 31, 3968}, {{-1}, 128, -1, -1},
    };
    for (const PanCase& c : cases) {
        Mix mix(22050, 16, true);
        zolSound& sound = mix.pcm16(c.frame, c.frame.size() == 2, 22050);
        sound.loop(true);
        sound.pan(c.pan);
        mix.play(sound);
        const std::vector<int> out = mix.samples(16);
        for (size_t i = 0; i < out.size(); i += 2) {
            EXPECT_EQ(c.left, out[i]) << "pan " << c.pan << " frame " << c.frame[0];
            EXPECT_EQ(c.right, out[i + 1]) << "pan " << c.pan << " frame " << c.frame[0];
        }
    }
}

TEST(Mixer, EveryOutputFormatAndMonoFold) {
    struct Case {
        unsigned int bits;
        bool stereo;
        std::vector<int> frame;
        unsigned int pan;
        std::vector<int> expected; // one output frame
    };
    const Case cases[] = {
        {16, true, {16384}, 0, {16384, 0}},
        {16, false, {16384}, 0, {8192}},
        {8, true, {16384}, 0, {192, 128}},
        {8, false, {16384}, 0, {160}},
        {16, false, {20000, 20000}, 128, {20000}},
        {16, false, {-1}, 128, {-1}},
        {8, false, {32767}, 128, {191}},
        {8, false, {-32768}, 128, {64}},
        {8, true, {-1}, 128, {127, 127}},
    };
    for (const Case& c : cases) {
        Mix mix(22050, c.bits, c.stereo);
        zolSound& sound = mix.pcm16(c.frame, c.frame.size() == 2, 22050);
        sound.loop(true);
        sound.pan(c.pan);
        mix.play(sound);
        const std::vector<int> out = mix.samples(8);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(c.expected[i % c.expected.size()], out[i]) << c.bits << " bits, stereo " << c.stereo;
    }
}

TEST(Mixer, EightBitSourcesAreCentredAndScaled) {
    Mix mix(22050, 8, false);
    zolSound& sound = mix.pcm8({255, 0, 128, 129}, false, 22050);
    mix.play(sound);
    EXPECT_EQ((std::vector<int>{191, 64, 128, 128, 128, 128, 128, 128}), mix.samples(8));

    Mix stereo(22050, 16, true);
    zolSound& pair = stereo.pcm8({255, 0}, true, 22050);
    pair.loop(true);
    stereo.play(pair);
    EXPECT_EQ((std::vector<int>{16256, -16384, 16256, -16384}), stereo.samples(8));
}

TEST(Mixer, SumsClipAtTheOutputRange) {
    Mix two(22050, 16, true);
    zolSound& loud = two.pcm16({32767}, false, 22050);
    loud.loop(true);
    loud.pan(0);
    two.play(loud);
    two.play(loud);
    EXPECT_EQ((std::vector<int>{32767, 0, 32767, 0}), two.samples(8));

    // Three hundred folded full-scale voices on one side: far past 32 bits before the clamp.
    for (int sample : {32767, -32768}) {
        Mix many(22050, 16, true, 300);
        zolSound& full = many.pcm16({sample, sample}, true, 22050);
        full.loop(true);
        full.pan(0);
        for (int i = 0; i < 300; ++i) many.play(full);
        const std::vector<int> out = many.samples(2048);
        for (size_t i = 0; i < out.size(); i += 2) {
            ASSERT_EQ(sample > 0 ? 32767 : -32768, out[i]);
            ASSERT_EQ(0, out[i + 1]);
        }
    }
}

TEST(Mixer, StepFromFrequencyAndOutputRate) {
    struct Case {
        unsigned int frequency, rate, step;
    };
    const Case cases[] = {{22050, 22050, 256}, {11025, 22050, 128}, {44100, 11025, 1024},
                          {8000, 22050, 92},   {87855, 22050, 1019}, {0, 22050, 0}};
    for (const Case& c : cases) {
        Mix mix(c.rate, 16, true);
        zolSound& sound = mix.pcm16({1, 2, 3, 4}, false, 22050);
        sound.loop(true);
        zolSoundChannel& channel = mix.play(sound);
        channel.frequency(c.frequency);
        mix.render(8);
        EXPECT_EQ(c.step, zolTestAccess::step(channel)) << c.frequency << " Hz at " << c.rate;
        EXPECT_FALSE(zolTestAccess::rateChanged(channel));
    }
}

TEST(Mixer, ASoundPlaysExactlyItsFramesThenStops) {
    Mix mix(22050, 16, false);
    zolSound& sound = mix.pcm16({1000, 2000, 3000, 4000, 5000}, false, 22050);
    zolSoundChannel& channel = mix.play(sound);
    EXPECT_EQ((std::vector<int>{500, 1000, 1500, 2000}), mix.samples(8));
    EXPECT_TRUE(channel.playing());
    EXPECT_EQ((std::vector<int>{2500, 0, 0, 0}), mix.samples(8));
    EXPECT_FALSE(channel.playing());
    EXPECT_EQ(0u, mix.speaker.playingChannelSounds());

    // Ending on the last frame of a block, it stops at the first frame of the next.
    zolSound& four = mix.pcm16({1000, 2000, 3000, 4000}, false, 22050);
    zolSoundChannel& exact = mix.play(four);
    mix.render(8);
    EXPECT_TRUE(exact.playing());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), mix.samples(8));
    EXPECT_FALSE(exact.playing());
}

TEST(Mixer, LoopsWrapKeepingTheFraction) {
    // Step 320 over three frames: cursors 0, 320, 640, 192, 512, 64, 384, 704.
    Mix mix(25600, 16, false);
    zolSound& sound = mix.pcm16({100, 200, 300}, false, 32000);
    sound.loop(true);
    zolSoundChannel& channel = mix.play(sound);
    EXPECT_EQ((std::vector<int>{50, 100, 150, 50, 150, 50, 100, 150}), mix.samples(16));
    // 704 + 320 wraps at the next frame, not before.
    EXPECT_EQ(1024u, zolTestAccess::cursor(channel));
    EXPECT_EQ((std::vector<int>{100}), std::vector<int>{mix.samples(8)[0]});
    EXPECT_TRUE(channel.playing());
}

TEST(Mixer, LoopRegionsRepeatTheirFramesKeepingTheFraction) {
    // Step 320, region [1, 3) of five frames: cursors 0, 320, 640, then 960 wraps back by 512
    // to 448, 768 to 256, then 576, 896 to 384, 704.
    Mix mix(25600, 16, false);
    zolSound& sound = mix.pcm16({100, 200, 300, 400, 500}, false, 32000);
    sound.loop(true);
    sound.loopRegion(1, 3);
    zolSoundChannel& channel = mix.play(sound);
    EXPECT_EQ((std::vector<int>{50, 100, 150, 100, 100, 150, 100, 150}), mix.samples(16));
    // Without looping the rest of the data plays out: 1024 reads frame 4, 1344 is past the end.
    channel.loop(false);
    EXPECT_EQ((std::vector<int>{250, 0, 0, 0}), mix.samples(8));
    EXPECT_FALSE(channel.playing());
}

TEST(Mixer, LoopRegionsPlayOnlyWhenLooping) {
    Mix mix(22050, 16, false);
    zolSound& sound = mix.pcm16({100, 200, 300, 400}, false, 22050);
    sound.loopRegion(2, 3);
    mix.play(sound);
    EXPECT_EQ((std::vector<int>{50, 100, 150, 200, 0, 0, 0, 0}), mix.samples(16));
    // A cursor placed past the loop's end wraps back once, and stops when still past it.
    sound.loop(true);
    zolSoundChannel& placed = mix.play(sound);
    zolTestAccess::setCursor(placed, 3 * 256); // wraps to 512, frame 2, and so on
    EXPECT_EQ((std::vector<int>{150, 150, 150, 150}), mix.samples(8));
    zolTestAccess::setCursor(placed, 4 * 256); // 1024 - 256 is still at the loop's end: stopped
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), mix.samples(8));
    EXPECT_FALSE(placed.playing());
}

TEST(Mixer, PausedAndStoppedChannelsDropOut) {
    Mix mix(22050, 16, false);
    zolSound& sound = mix.pcm16(std::vector<int>(10, 1000), false, 22050);
    zolSoundChannel& channel = mix.play(sound);
    mix.render(4 * 2);
    channel.pause();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), mix.samples(8));
    EXPECT_EQ(4u * 256, zolTestAccess::cursor(channel));
    channel.resume();
    EXPECT_EQ((std::vector<int>{500, 500, 500, 500}), mix.samples(8));
    channel.stop();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), mix.samples(8));
}

TEST(Mixer, SilenceWithoutPlayingSoundChannels) {
    for (unsigned int bits : {8u, 16u}) {
        for (bool music : {false, true}) {
            Mix mix(22050, bits, true);
            if (music) zolTestAccess::play(*zolTestAccess::musicChannel(mix.speaker, 0), false);
            const std::vector<unsigned char> out = mix.render(64);
            EXPECT_EQ(std::vector<unsigned char>(64, bits == 8 ? 128 : 0), out) << bits << " bits, music " << music;
        }
    }
}

TEST(Mixer, WritesExactlyTheBytesAskedFor) {
    Mix mix(22050, 16, true);
    zolSound& sound = mix.pcm16(std::vector<int>(1000, 2000), false, 22050);
    sound.loop(true);
    zolSoundChannel& channel = mix.play(sound);

    std::vector<unsigned char> out(2648 + 8, 0xAA);
    ASSERT_EQ(0, mix.driver.render(out.data(), 0));
    EXPECT_EQ(0xAA, out[0]);
    EXPECT_EQ(0u, zolTestAccess::cursor(channel));

    ASSERT_EQ(0, mix.driver.render(out.data(), 2648));
    EXPECT_EQ(662u * 256, zolTestAccess::cursor(channel));
    EXPECT_EQ(1000, static_cast<int16_t>(out[2644] | (out[2645] << 8)));
    EXPECT_EQ(1000, static_cast<int16_t>(out[2646] | (out[2647] << 8)));
    for (size_t i = 2648; i < out.size(); ++i) EXPECT_EQ(0xAA, out[i]);
}

TEST(Mixer, GainFollowsChannelAndGroupVolume) {
    Mix mix(22050, 16, false);
    zolSound& sound = mix.pcm16({16000}, false, 22050);
    sound.loop(true);
    zolSoundChannel& channel = mix.play(sound);
    channel.volume(32);
    EXPECT_EQ(4000, mix.samples(8)[0]);
    mix.speaker.volumeSounds(16);
    EXPECT_EQ(1000, mix.samples(8)[0]);
    channel.volume(0);
    EXPECT_EQ(0, mix.samples(8)[0]);
}

TEST(MixerQuality, ExactPitchKeepsTheRateOfAnyRatePair) {
    struct Case {
        unsigned int sourceRate, outputRate;
    };
    const Case cases[] = {{8000, 48000}, {11025, 48000}, {16000, 44100}, {22050, 48000}, {44100, 8000}, {48000, 44100}};
    for (const Case& c : cases) {
        Mix mix(c.outputRate, 16, true);
        mix.speaker.quality(ZOL_QUALITY_EXACT_PITCH);
        zolSound& sound = mix.pcm16(std::vector<int>(2 * c.sourceRate), false, c.sourceRate);
        zolSoundChannel& channel = mix.play(sound);
        // One second of output reads one second of the sound, to 1/256 of a frame.
        mix.render(static_cast<int>(c.outputRate) * 4);
        const int target = static_cast<int>(c.sourceRate << 8);
        EXPECT_NEAR(target, static_cast<int>(zolTestAccess::cursor(channel)), 1) << c.sourceRate << " -> " << c.outputRate;
        // Moved back by a host, it reads the same second again.
        channel.position(0);
        mix.render(static_cast<int>(c.outputRate) * 4);
        EXPECT_NEAR(target, static_cast<int>(zolTestAccess::cursor(channel)), 1) << c.sourceRate << " -> " << c.outputRate;
    }
}

TEST(MixerQuality, InterpolatesAcrossTheLoopAndHoldsTheLastFrame) {
    // Half steps; at gain 64 and centre pan each side is half the interpolated sample.
    for (bool looping : {true, false}) {
        Mix mix(44100, 16, true);
        mix.speaker.quality(ZOL_QUALITY_BEST);
        zolSound& sound = mix.pcm16({0, 8000, 16000, 24000}, false, 22050);
        sound.loop(looping);
        zolSoundChannel& channel = mix.play(sound);
        const std::vector<int> frames = mix.samples(40);
        std::vector<int> left;
        for (size_t i = 0; i < frames.size(); i += 2) left.push_back(frames[i]);
        const std::vector<int> expected = looping ? std::vector<int>{0, 2000, 4000, 6000, 8000, 10000, 12000, 6000, 0, 2000}
                                                  : std::vector<int>{0, 2000, 4000, 6000, 8000, 10000, 12000, 12000, 0, 0};
        EXPECT_EQ(expected, left) << (looping ? "looping" : "ending");
        EXPECT_EQ(looping, channel.playing());
    }
    // 8-bit stereo data, each side on its own.
    Mix mix(44100, 16, true);
    mix.speaker.quality(ZOL_QUALITY_INTERPOLATE);
    zolSound& sound = mix.pcm8({128 + 64, 128 - 3, 128, 128}, true, 22050);
    mix.play(sound);
    EXPECT_EQ((std::vector<int>{8192, -384, 4096, -192, 0, 0, 0, 0}), mix.samples(16));
}

TEST(MixerQuality, AtTheSourcesOwnRateTheFractionStays) {
    // Two frames at a step of 63/256 leave the cursor at 126/256, then at the sound's own rate
    // every frame lies that far towards the next: 1000 k + 492, halved at gain 64.
    Mix mix(22050, 16, true);
    mix.speaker.quality(ZOL_QUALITY_INTERPOLATE);
    std::vector<int> ramp;
    for (int i = 0; i < 64; ++i) ramp.push_back(1000 * i);
    zolSound& sound = mix.pcm16(ramp, false, 22050);
    zolSoundChannel& channel = mix.play(sound);
    channel.frequency(5512);
    mix.render(8);
    ASSERT_EQ(126u, zolTestAccess::cursor(channel));
    channel.frequency(22050);
    const std::vector<int> frames = mix.samples(4 * 32);
    for (size_t i = 0; i < 32; ++i) ASSERT_EQ(246 + 500 * static_cast<int>(i), frames[2 * i]) << "frame " << i;
}

TEST(MixerQuality, SettingDropsUnknownBitsAndOutlivesClose) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    EXPECT_EQ(0u, speaker.quality());
    speaker.quality(0xFFu);
    EXPECT_EQ(ZOL_QUALITY_BEST, speaker.quality());
    speaker.quality(ZOL_QUALITY_INTERPOLATE);
    ASSERT_EQ(0, speaker.open(&driver, 22050, 16, true, 0, 1));
    speaker.close();
    EXPECT_EQ(ZOL_QUALITY_INTERPOLATE, speaker.quality());
}

// Random scenarios rendered by the library's mixer and by the plain frame loop must agree byte
// for byte, with the same channel states after every block, for every kernel set the CPU runs,
// in the default mode, the quality modes and the band-limited mode, with and without filters,
// and with positioned voices (filtered or not).
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "speaker/zolMixKernels.hpp"
#include "zolTestAccess.hpp"

namespace {
struct Side {
    zolRenderDriver driver;
    zolSpeaker speaker;
};

// The quality flags a scenario plays with.
// Modes::space plays like Modes::quality and also places voices, moves the listener and
// changes pan laws.
enum class Modes { defaultOnly, quality, sinc, space };

class Scenario {
public:
    static constexpr unsigned int roundsPerOpen = 4;

    // With Modes::quality, each speaker pair starts in a random quality mode and changes it now
    // and then; with Modes::sinc the same, the band-limited mode mostly on; with
    // Modes::defaultOnly, the default mode throughout.
    // With filters, voices are filtered, refiltered and unfiltered now and then.
    Scenario(uint32_t seed, Modes modes, bool filters = false)
        : rng(seed), qualityModes(modes != Modes::defaultOnly), modes(modes), filters(filters) {}

    // Returns an empty string when both sides agree throughout, else what differed.
    std::string run() {
        static const unsigned int rates[] = {8000, 11025, 22050, 44100, 48000, 1, 96000};
        const unsigned int rate = chance(8) ? uniform(1, 200000) : rates[uniform(0, 4)];
        const unsigned int bits = chance(2) ? 8 : 16;
        const bool stereo = chance(2);
        const unsigned int music = uniform(0, 2);
        const unsigned int sounds = chance(25) ? uniform(200, 300) : uniform(1, 16);
        const unsigned int quality =
            modes == Modes::sinc    ? ZOL_QUALITY_SINC | uniform(0, 3)
            : modes == Modes::space ? uniform(0, 3)
            : qualityModes          ? uniform(1, 3)
                                    : 0;
        for (Side& side : sides) {
            side.speaker.quality(quality);
            // Buses no voice is sent to change nothing (the reference loop knows none).
            side.speaker.buses(sounds % 4);
            if (side.speaker.open(&side.driver, rate, bits, stereo, music, sounds) != 0) return "open failed";
        }

        // Opening builds tables that cost more than the mixing, so one speaker pair serves a
        // few scenarios in turn.
        for (unsigned int round = 0; round < roundsPerOpen; ++round) {
            onBoth([](zolSpeaker& s) { s.stopSounds(); });
            makeSounds();
            const unsigned int starts = uniform(1, sounds < 40 ? sounds : 40) + (sounds > 100 ? sounds / 2 : 0);
            for (unsigned int i = 0; i < starts; ++i) startSound();

            const unsigned int blocks = uniform(1, 8);
            for (unsigned int b = 0; b < blocks; ++b) {
                const int bytes = 8 * static_cast<int>(chance(6) ? uniform(1, 4) : uniform(1, 700));
                std::vector<unsigned char> fast(static_cast<size_t>(bytes)), reference(static_cast<size_t>(bytes));
                sides[0].driver.render(fast.data(), bytes);
                zolTestAccess::referenceMix(sides[1].speaker, reference.data(), bytes);
                const std::string where = "round " + std::to_string(round) + " block " + std::to_string(b);
                for (int i = 0; i < bytes; ++i)
                    if (fast[i] != reference[i])
                        return where + " byte " + std::to_string(i) + " of " + std::to_string(bytes) + ": " +
                               std::to_string(fast[i]) + " instead of " + std::to_string(reference[i]);
                const std::string states = compareChannels();
                if (!states.empty()) return where + ": " + states;
                if (drainEvents(sides[0].speaker) != drainEvents(sides[1].speaker)) return where + ": events differ";
                const unsigned int changes = uniform(0, 4);
                for (unsigned int i = 0; i < changes; ++i) change();
            }
        }
        return "";
    }

private:
    unsigned int uniform(unsigned int low, unsigned int high) {
        return std::uniform_int_distribution<unsigned int>(low, high)(rng);
    }
    bool chance(unsigned int oneIn) { return uniform(1, oneIn) == 1; }

    void makeSounds() {
        static const unsigned int shortLengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17};
        const unsigned int count = uniform(1, 6);
        for (unsigned int i = 0; i < count; ++i) {
            const bool is8Bit = chance(2);
            const bool isStereo = chance(2);
            const unsigned int frames = chance(3) ? shortLengths[uniform(0, 8)] : uniform(1, 3000);
            const size_t size = static_cast<size_t>(frames) * (is8Bit ? 1 : 2) * (isStereo ? 2 : 1);
            // Exactly the bytes of the sound, so a read past its end is caught under ASan.
            data.emplace_back(new unsigned char[size]);
            const unsigned int style = uniform(0, 3);
            for (size_t k = 0; k < size; ++k)
                data.back()[k] = static_cast<unsigned char>(style == 0 ? (k & 1 ? 0x7F : 0xFF)
                                                            : style == 1 ? (k & 1 ? 0x80 : 0x00)
                                                                         : uniform(0, 255));
            std::unique_ptr<zolSound> sound(new zolSound());
            zolTestAccess::setPcm(*sound, data.back().get(), frames, is8Bit, isStereo, pickSoundRate());
            sound->loop(chance(2));
            if (chance(2)) pickLoopRegion(*sound, frames);
            sound->volume(uniform(0, 64));
            sound->pan(pickPan());
            sound->priority(chance(2) ? 128 : uniform(0, 255));
            if (chance(4)) sound->maxplaybacks(static_cast<int>(uniform(0, 3)));
            soundList.push_back(std::move(sound));
        }
    }

    // Now and then a rate that divides the output's, so that the steps of 1, 1/2, 1/4 and 1/8
    // frame (which the band-limited loops take apart) come up.
    unsigned int pickSoundRate() {
        const unsigned int output = zolTestAccess::outputRate(sides[0].speaker);
        const unsigned int divisor = 1u << uniform(0, 3);
        if (chance(3) && output % divisor == 0 && output / divisor >= 4000) return output / divisor;
        return uniform(4000, 48000);
    }

    // Regions of one frame, of the whole data, anywhere between, and now and then bad ones
    // (which the sound refuses).
    void pickLoopRegion(zolSound& sound, unsigned int frames) {
        const unsigned int start = chance(4) ? 0 : uniform(0, frames - 1);
        const unsigned int end = chance(4) ? start + 1 : chance(4) ? frames : uniform(start + 1, frames);
        if (chance(10)) sound.loopRegion(end, start);
        else sound.loopRegion(start, chance(10) ? frames + 1 : end);
    }

    unsigned int pickPan() {
        static const unsigned int pans[] = {0, 1, 63, 64, 127, 128, 129, 192, 254, 255, 300};
        return chance(4) ? uniform(0, 255) : pans[uniform(0, 10)];
    }

    unsigned int pickFrequency() {
        static const unsigned int frequencies[] = {0, 1, 255, 256, 22050, 44100, 87855, 1000000, 4294967295u};
        // Now and then the output's rate or a half, quarter or eighth of it: after another
        // frequency, a step of a whole fraction of a frame from between frames.
        if (chance(4)) return zolTestAccess::outputRate(sides[0].speaker) >> uniform(0, 3);
        return chance(2) ? uniform(1, 100000) : frequencies[uniform(0, 8)];
    }

    // Every type, settings at and past their limits, now and then invalid ones (both sides refuse).
    zolFilter pickFilter() {
        const float rate = static_cast<float>(zolTestAccess::outputRate(sides[0].speaker));
        static const float qs[] = {0.1f, 0.5f, 0.7071f, 1.0f, 4.0f, 20.0f, 25.0f};
        zolFilter f;
        f.type = static_cast<int>(uniform(0, chance(20) ? 5 : 4));
        const float highest = 0.49f * rate;
        f.frequency = chance(10) ? static_cast<float>(uniform(0, 30000))
                                 : 10.0f + (highest - 10.0f) * static_cast<float>(uniform(0, 1000)) / 1000.0f;
        f.q = chance(2) ? qs[uniform(0, 6)] : 0.1f + static_cast<float>(uniform(0, 1000)) / 100.0f;
        f.gain = chance(2) ? 1.0f : static_cast<float>(uniform(0, 1000)) / 1000.0f;
        f.gainHF = chance(4) ? 0.0f : static_cast<float>(uniform(0, 1000)) / 1000.0f;
        return f;
    }

    void changeFilter(unsigned int index) {
        const zolFilter f = pickFilter();
        const int first = soundChannel(sides[0].speaker, index).filter(f);
        EXPECT_EQ(first, soundChannel(sides[1].speaker, index).filter(f));
    }

    template <class Action> void onBoth(Action action) {
        for (Side& side : sides) action(side.speaker);
    }

    zolSoundChannel& soundChannel(zolSpeaker& speaker, unsigned int index) {
        return *zolTestAccess::soundChannel(speaker, index);
    }

    void startSound() {
        zolSound* sound = soundList[uniform(0, static_cast<unsigned int>(soundList.size() - 1))].get();
        const unsigned int sounds = sides[0].speaker.maxChannelSounds();
        unsigned int flags = chance(2) ? ZOL_PLAY_ANY_CHANNEL : uniform(0, sounds - 1);
        if (chance(8)) flags |= ZOL_PLAY_PAUSED;
        if (chance(2)) flags |= ZOL_PLAY_STEAL;
        const int first = sides[0].speaker.playSound(sound, flags);
        const int second = sides[1].speaker.playSound(sound, flags);
        EXPECT_EQ(first, second);
        if (first < 0) return;
        const unsigned int index = static_cast<unsigned int>(first) - sides[0].speaker.maxChannelMusics();
        if (filters && chance(2)) changeFilter(index);
        if (chance(2)) {
            const unsigned int frequency = pickFrequency();
            onBoth([&](zolSpeaker& s) { soundChannel(s, index).frequency(frequency); });
        }
        if (chance(4)) {
            const unsigned int position = uniform(0, 3000);
            onBoth([&](zolSpeaker& s) { soundChannel(s, index).position(position); });
        }
        if (chance(3)) {
            const unsigned int target = uniform(0, 64);
            const unsigned int ms = uniform(1, 60);
            const bool stops = chance(2);
            onBoth([&](zolSpeaker& s) { stops ? soundChannel(s, index).stopAfter(ms) : soundChannel(s, index).fadeTo(target, ms); });
        }
        if (modes == Modes::space && chance(2)) changeSpace(index);
    }

    // Coordinates near the listener, far away, and now and then extreme.
    float pickCoordinate() {
        static const float extremes[] = {0.0f, 1e-30f, -1e-30f, 1e30f, -3.4e38f, 3.4e38f, 1.0f};
        if (chance(10)) return extremes[uniform(0, 6)];
        return (static_cast<float>(uniform(0, 4000)) - 2000.0f) / (chance(2) ? 100.0f : 10.0f);
    }

    // One change of a voice's place or of the listener, the same on both sides.
    void changeSpace(unsigned int index) {
        const float x = pickCoordinate(), y = pickCoordinate(), z = pickCoordinate();
        const float a = static_cast<float>(uniform(0, 360)), b = static_cast<float>(uniform(0, 360));
        const float gain = static_cast<float>(uniform(0, 100)) / 100.0f;
        const unsigned int model = uniform(0, 6);
        const unsigned int law = uniform(0, 1);
        switch (uniform(0, 11)) {
        case 0: case 1: case 2: onBoth([&](zolSpeaker& s) { soundChannel(s, index).place(x, y, z); }); break;
        case 3: onBoth([&](zolSpeaker& s) { soundChannel(s, index).velocity(x * 10, y, z); }); break;
        case 4:
            onBoth([&](zolSpeaker& s) {
                soundChannel(s, index).direction(x, y, z);
                soundChannel(s, index).cone(a, b, gain);
            });
            break;
        case 5: onBoth([&](zolSpeaker& s) { soundChannel(s, index).distances(gain * 4, a / 10, b / 100); }); break;
        case 6: onBoth([&](zolSpeaker& s) { soundChannel(s, index).unplace(); }); break;
        case 7: onBoth([&](zolSpeaker& s) { soundChannel(s, index).panLaw(law); }); break;
        case 8: onBoth([&](zolSpeaker& s) { s.listenerPosition(x, y, z); }); break;
        case 9: onBoth([&](zolSpeaker& s) { s.listenerOrientation(x, y, z, z, x, y); }); break;
        case 10: onBoth([&](zolSpeaker& s) { s.listenerVelocity(x, y, z); }); break;
        default:
            onBoth([&](zolSpeaker& s) {
                s.distanceModel(model);
                s.dopplerFactor(gain * 3);
            });
            break;
        }
    }

    void change() {
        const unsigned int sounds = sides[0].speaker.maxChannelSounds();
        const unsigned int index = uniform(0, sounds - 1);
        const unsigned int value = uniform(0, 80);
        const unsigned int pan = pickPan();
        const unsigned int frequency = pickFrequency();
        const unsigned int speed = chance(4) ? uniform(0, 100000) : uniform(0, 300);
        const unsigned int position = uniform(0, 4000);
        const bool flag = chance(2);
        const unsigned int musics = sides[0].speaker.maxChannelMusics();
        const unsigned int ms = chance(3) ? uniform(0, 3) : uniform(0, 120);
        if (filters && chance(3)) {
            changeFilter(index);
            return;
        }
        switch (uniform(0, 19)) {
        case 0: startSound(); break;
        case 1: onBoth([&](zolSpeaker& s) { soundChannel(s, index).stop(); }); break;
        case 2: onBoth([&](zolSpeaker& s) { soundChannel(s, index).pause(); }); break;
        case 3: onBoth([&](zolSpeaker& s) { soundChannel(s, index).resume(); }); break;
        case 4: onBoth([&](zolSpeaker& s) { soundChannel(s, index).volume(value); }); break;
        case 5: onBoth([&](zolSpeaker& s) { soundChannel(s, index).pan(pan); }); break;
        case 6: onBoth([&](zolSpeaker& s) { soundChannel(s, index).loop(flag); }); break;
        case 7: onBoth([&](zolSpeaker& s) { soundChannel(s, index).frequency(frequency); }); break;
        case 8: onBoth([&](zolSpeaker& s) { soundChannel(s, index).speed(speed); }); break;
        case 9: onBoth([&](zolSpeaker& s) { soundChannel(s, index).position(position); }); break;
        case 10: onBoth([&](zolSpeaker& s) { soundChannel(s, index).fadeout(0); }); break;
        case 11: onBoth([&](zolSpeaker& s) { s.volumeSounds(value); }); break;
        case 12: onBoth([&](zolSpeaker& s) { flag ? s.pauseSounds() : s.unpauseSounds(); }); break;
        case 13:
            if (chance(4)) onBoth([&](zolSpeaker& s) { flag ? s.stopSounds() : s.stopSounds(ms); });
            break;
        case 16:
            if (qualityModes) {
                const unsigned int flags = modes == Modes::sinc && value % 8 >= 2 ? ZOL_QUALITY_SINC | value % 4 : value % 4;
                onBoth([&](zolSpeaker& s) { s.quality(flags); });
            }
            else startSound();
            break;
        case 14:
            if (musics > 0) {
                const unsigned int m = uniform(0, musics - 1);
                onBoth([&](zolSpeaker& s) {
                    zolMusicChannel& channel = *zolTestAccess::musicChannel(s, m);
                    flag ? zolTestAccess::play(channel, false) : channel.stop();
                });
            }
            break;
        case 15: onBoth([&](zolSpeaker& s) { soundChannel(s, index).fadeTo(value, ms); }); break;
        case 17: onBoth([&](zolSpeaker& s) { soundChannel(s, index).stopAfter(ms); }); break;
        case 18: onBoth([&](zolSpeaker& s) { s.fadeSounds(value, ms); }); break;
        case 19:
            if (modes == Modes::space) changeSpace(index);
            else startSound();
            break;
        default: startSound(); break;
        }
    }

    // Within a block the mixer reports ends channel by channel per sub-block, the frame loop
    // frame by frame, so a block's events are compared as a set.
    static std::vector<std::tuple<int, unsigned int, unsigned int, unsigned int, const zolSound*>>
    drainEvents(zolSpeaker& speaker) {
        std::vector<std::tuple<int, unsigned int, unsigned int, unsigned int, const zolSound*>> list;
        zolEvent e;
        while (speaker.nextEvent(e)) list.emplace_back(e.channel, e.playbackId, e.reason, e.dropped, e.sound);
        std::sort(list.begin(), list.end());
        return list;
    }

    // A stopped voice's filter is over, and a glide to the end leaves the identity, which is no
    // filter: the mixer lets go of it at its next sub-block, the frame loop at its next frame.
    static bool sameFilter(const zolSoundChannel& a, const zolSoundChannel& b) {
        const auto filtering = [](const zolSoundChannel& c) {
            const zolFilterVoice& v = zolTestAccess::filterVoice(c);
            return zolTestAccess::playState(c) != 1 && v.active && !(v.ending && v.glided >= ZOL_FILTER_GLIDE_FRAMES);
        };
        if (filtering(a) != filtering(b)) return false;
        if (!filtering(a)) return true;
        const zolFilterVoice& x = zolTestAccess::filterVoice(a);
        const zolFilterVoice& y = zolTestAccess::filterVoice(b);
        return x.glided == y.glided && memcmp(x.history, y.history, sizeof x.history) == 0;
    }

    std::string compareChannels() {
        // The hidden voices behind the pool too: they play what stealing and ramped stops let go.
        for (unsigned int i = 0; i < zolTestAccess::soundVoiceCount(sides[0].speaker); ++i) {
            const zolSoundChannel& a = soundChannel(sides[0].speaker, i);
            const zolSoundChannel& b = soundChannel(sides[1].speaker, i);
            if (zolTestAccess::playState(a) != zolTestAccess::playState(b) ||
                zolTestAccess::cursor(a) != zolTestAccess::cursor(b) || zolTestAccess::step(a) != zolTestAccess::step(b) ||
                zolTestAccess::rateChanged(a) != zolTestAccess::rateChanged(b) || a.volume() != b.volume() ||
                zolTestAccess::volumeLevel(a) != zolTestAccess::volumeLevel(b) ||
                zolTestAccess::fineStep(a) != zolTestAccess::fineStep(b) ||
                zolTestAccess::fineFraction(a) != zolTestAccess::fineFraction(b) || !sameFilter(a, b))
                return "sound channel " + std::to_string(i) + " differs (cursor " +
                       std::to_string(zolTestAccess::cursor(a)) + " instead of " +
                       std::to_string(zolTestAccess::cursor(b)) + ")";
        }
        return "";
    }

    std::mt19937 rng;
    bool qualityModes;
    Modes modes;
    bool filters;
    Side sides[2];
    std::vector<std::unique_ptr<unsigned char[]>> data;
    std::vector<std::unique_ptr<zolSound>> soundList;
};

struct KernelLevel : ::testing::TestWithParam<int> {
    void TearDown() override { zolSelectMixKernels(zolMixLevels - 1); }
};
} // namespace

TEST_P(KernelLevel, RandomScenariosMatchTheFrameLoop) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    for (uint32_t seed = 1; seed <= 2000 / Scenario::roundsPerOpen; ++seed) {
        Scenario scenario(seed, Modes::defaultOnly);
        const std::string difference = scenario.run();
        ASSERT_EQ("", difference) << "seed " << seed;
    }
}

TEST_P(KernelLevel, QualityModesMatchTheFrameLoop) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    for (uint32_t seed = 1; seed <= 2000 / Scenario::roundsPerOpen; ++seed) {
        Scenario scenario(seed, Modes::quality);
        const std::string difference = scenario.run();
        ASSERT_EQ("", difference) << "seed " << seed;
    }
}

TEST_P(KernelLevel, SincModeMatchesTheFrameLoop) {
    // 800 scenarios: the frame loop weighs 32 to 128 taps a frame, and the NEON set runs this
    // under AddressSanitizer in qemu.
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    for (uint32_t seed = 1; seed <= 800 / Scenario::roundsPerOpen; ++seed) {
        Scenario scenario(seed, Modes::sinc);
        const std::string difference = scenario.run();
        ASSERT_EQ("", difference) << "seed " << seed;
    }
}

TEST_P(KernelLevel, PositionedVoicesMatchTheFrameLoop) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    for (uint32_t seed = 1; seed <= 2000 / Scenario::roundsPerOpen; ++seed) {
        Scenario scenario(seed, Modes::space, seed % 2 == 0);
        const std::string difference = scenario.run();
        ASSERT_EQ("", difference) << "seed " << seed;
    }
}

TEST_P(KernelLevel, FiltersMatchTheFrameLoop) {
    if (zolSelectMixKernels(GetParam()) != GetParam()) GTEST_SKIP() << "this CPU does not run the level";
    static const Modes modes[] = {Modes::defaultOnly, Modes::quality, Modes::sinc};
    for (uint32_t seed = 1; seed <= 1200 / Scenario::roundsPerOpen; ++seed) {
        Scenario scenario(seed, modes[seed % 3], true);
        const std::string difference = scenario.run();
        ASSERT_EQ("", difference) << "seed " << seed;
    }
}

// A level gives its own set or, where the CPU lacks it, the best one below; asking past the
// list gives the best, as loading does.
TEST(KernelSelection, NeverRisesAboveTheLevelAsked) {
    const int best = zolSelectMixKernels(zolMixLevels - 1);
    const zolMixKernels* const bestSet = &zolMixKernelsInUse();
    EXPECT_EQ(best, zolSelectMixKernels(zolMixLevels + 3));
    EXPECT_EQ(zolMixGeneric, zolSelectMixKernels(-1));
    for (int level = 0; level < zolMixLevels; ++level) {
        EXPECT_EQ(std::min(level, best), zolSelectMixKernels(level)) << zolMixLevelNames[level];
        EXPECT_EQ(level >= best, &zolMixKernelsInUse() == bestSet) << zolMixLevelNames[level];
    }
    zolSelectMixKernels(zolMixLevels - 1);
}

std::string levelName(const ::testing::TestParamInfo<int>& info) { return zolMixLevelNames[info.param]; }

INSTANTIATE_TEST_SUITE_P(Mixer, KernelLevel, ::testing::Range(0, static_cast<int>(zolMixLevels)), levelName);

// Virtual voices: with audibleVoices(n) only the n most audible playing voices are mixed, the
// others move on in time unheard, and voices that join or leave the n fade instead of cutting.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "zolMixProbe.hpp"
#include "zolTestAccess.hpp"

namespace {
constexpr unsigned int rate = 22050;
constexpr unsigned int blockFrames = 660; // about 30 ms, as the refill thread renders (whole 8-byte steps)
constexpr unsigned int declickFrames = ZOL_DECLICK_MS * rate / 1000;

// Small 16-bit samples, so that two thousand voices never reach the output's clamp.
std::vector<unsigned char> tone(unsigned int frames, unsigned int channels, unsigned int seed) {
    std::vector<unsigned char> bytes;
    for (unsigned int i = 0; i < frames * channels; ++i) {
        const int value = static_cast<int>((i * (7 + seed) + seed * 13) % 41) - 20;
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    }
    return bytes;
}

// The assets of the scene: looping sounds, some over a region, for the loud voices (priority
// 200), and looping and ending ones for the quiet voices (priority 100).
struct SoundBank {
    static constexpr unsigned int kinds = 6;
    std::vector<unsigned char> samples[2][kinds];
    zolSound sounds[2][kinds];
    std::vector<unsigned char> stealerSamples = tone(4000, 1, 99);
    zolSound stealer;

    SoundBank() {
        for (unsigned int loud = 0; loud < 2; ++loud)
            for (unsigned int k = 0; k < kinds; ++k) {
                const unsigned int channels = k % 3 == 2 ? 2 : 1;
                const unsigned int frames = 2000 + 1700 * k + 311 * loud;
                samples[loud][k] = tone(frames, channels, k + 6 * loud);
                zolSound& s = sounds[loud][k];
                zolTestAccess::setPcm(s, samples[loud][k].data(), frames, false, channels == 2, rate);
                s.priority(loud ? 200 : 100);
                s.loop(loud || k % 2 == 0);
                if (k % 3 == 1) s.loopRegion(frames / 3, frames - 100);
            }
        zolTestAccess::setPcm(stealer, stealerSamples.data(), 4000, false, false, rate);
        stealer.priority(100);
        stealer.volume(2);
    }
};

// Voices 0..63 are the loud ones (volumes 40..64), every other voice is quieter (1..39), so
// that with 64 audible voices the quiet ones are the virtual ones throughout.
constexpr unsigned int sceneVoices = 2000;
constexpr unsigned int loudVoices = 64;

unsigned int voiceVolume(unsigned int v) { return v < loudVoices ? 40 + v % 25 : 1 + (v * 7) % 39; }

std::tuple<int, unsigned int, unsigned int> eventKey(const zolEvent& e) {
    return std::make_tuple(e.channel, e.playbackId, e.reason);
}

// A speaker of 2,000 sound channels, each playing, steered block by block by the same script.
struct Scene {
    zolRenderDriver driver;
    zolSpeaker speaker;
    SoundBank& bank;

    // muteLoud sets the loud voices' volume to 0: the scene then holds what the others add.
    Scene(SoundBank& sounds, unsigned int audible, bool muteLoud, unsigned int quality) : bank(sounds) {
        speaker.quality(quality);
        speaker.audibleVoices(audible);
        EXPECT_EQ(0, speaker.open(&driver, rate, 16, true, 0, sceneVoices));
        for (unsigned int v = 0; v < sceneVoices; ++v) {
            const bool loud = v < loudVoices;
            EXPECT_EQ(static_cast<int>(v), speaker.playSound(&bank.sounds[loud][v % SoundBank::kinds], v));
            zolChannel& c = channel(v);
            c.volume(loud && muteLoud ? 0 : voiceVolume(v));
            c.pan((v * 37) % 256);
            c.frequency(rate - 3000 + (v * 97) % 9000); // steps of every fraction
        }
    }
    zolChannel& channel(unsigned int v) { return *speaker.channel(static_cast<int>(v)); }

    // The host's steps before block b: fades, a steal, a stop after a fade, a move, a pause and
    // a group fade, each on a quiet voice or on all of them alike.
    void steer(unsigned int b) {
        if (b == 1) {
            // Every channel is busy: the oldest of the lowest priority, a quiet one.
            EXPECT_EQ(static_cast<int>(loudVoices),
                      speaker.playSound(&bank.stealer, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL));
        } else if (b == 2) {
            channel(100).stopAfter(40);
            channel(201).fadeTo(3, 60);
            channel(302).position(700);
            channel(403).pause();
        } else if (b == 4) {
            channel(403).resume();
        } else if (b == 6) {
            speaker.fadeSounds(48, 100);
        }
    }

    std::vector<short> render(unsigned int frames = blockFrames) {
        std::vector<short> out(2 * frames);
        driver.render(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size() * sizeof(short)));
        return out;
    }

    std::vector<std::tuple<int, unsigned int, unsigned int>> events() {
        std::vector<std::tuple<int, unsigned int, unsigned int>> keys;
        for (const zolEvent& e : zolDrainEvents(speaker)) keys.push_back(eventKey(e));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

struct SceneOfVirtualVoices : ::testing::TestWithParam<unsigned int> {};
} // namespace

// All voices mixed, the 64 audible alone and the others alone: the first is the sum of the two
// others in every frame (each rounds its own sums once when stored), while positions, play
// states and end events of the virtual voices match those of the mixed ones exactly.
TEST_P(SceneOfVirtualVoices, OnlyTheSkippedQuietVoicesAreMissing) {
    std::unique_ptr<SoundBank> bank(new SoundBank());
    std::unique_ptr<Scene> all(new Scene(*bank, 0, false, GetParam()));
    std::unique_ptr<Scene> audible(new Scene(*bank, loudVoices, false, GetParam()));
    std::unique_ptr<Scene> quiet(new Scene(*bank, 0, true, GetParam()));
    unsigned int ends = 0;
    long long skippedMagnitude = 0;
    for (unsigned int b = 0; b < 24; ++b) {
        for (Scene* scene : {all.get(), audible.get(), quiet.get()}) scene->steer(b);
        const std::vector<short> sum = all->render();
        const std::vector<short> loud = audible->render();
        const std::vector<short> rest = quiet->render();
        for (size_t i = 0; i < sum.size(); ++i) {
            const int gap = sum[i] - loud[i] - rest[i];
            ASSERT_TRUE(gap >= -1 && gap <= 1) << "block " << b << " sample " << i << ": " << sum[i] << " vs "
                                               << loud[i] << " + " << rest[i];
            skippedMagnitude += rest[i] < 0 ? -rest[i] : rest[i];
        }
        const auto events = all->events();
        ASSERT_EQ(events, audible->events()) << "block " << b;
        ASSERT_EQ(events, quiet->events()) << "block " << b;
        ends += static_cast<unsigned int>(events.size());
        for (unsigned int v = 0; v < sceneVoices; ++v) {
            ASSERT_EQ(all->channel(v).position(), audible->channel(v).position()) << "voice " << v << " block " << b;
            ASSERT_EQ(all->channel(v).playing(), audible->channel(v).playing()) << "voice " << v << " block " << b;
        }
    }
    EXPECT_GT(ends, 300u);                                 // quiet sounds that end, the stop, the steal
    EXPECT_GT(skippedMagnitude, 100LL * 24 * blockFrames); // what was skipped is far above the rounding
}

INSTANTIATE_TEST_SUITE_P(PlainAndExactPitch, SceneOfVirtualVoices, ::testing::Values(0u, ZOL_QUALITY_BEST));

namespace {
// Host steps on quiet voices, which the mixer has left still by then, and on the whole
// speaker. Loud ones are 0..63, so that quiet 110..119 are virtual until raised.
void steerStill(Scene& scene, unsigned int b, bool limited) {
    zolSpeaker& speaker = scene.speaker;
    switch (b) {
    case 3:
        // Every channel is still busy: the steal takes a quiet voice left still two blocks
        // ago, whose tail goes on unheard from where it is now.
        EXPECT_EQ(static_cast<int>(loudVoices),
                  speaker.playSound(&scene.bank.stealer, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL));
        scene.channel(110).loop(false); // a looping one now ends
        scene.channel(111).loop(true);  // an ending one loops on
        scene.channel(112).frequency(31000);
        scene.channel(113).position(300);
        scene.channel(114).pause();
        scene.channel(119).speed(300);
        break;
    case 5:
        scene.channel(115).volume(64); // rises into the audible ones, and the quietest loud one leaves
        scene.channel(116).stop();
        break;
    case 9:
        scene.channel(114).resume();
        scene.channel(117).fadeout(0);
        break;
    case 12:
        speaker.quality(speaker.quality() ? 0 : ZOL_QUALITY_BEST);
        break;
    case 14:
        scene.channel(118).stopAfter(50);
        if (limited) speaker.audibleVoices(8);
        break;
    case 18:
        if (limited) speaker.audibleVoices(0);
        break;
    case 21:
        if (limited) speaker.audibleVoices(100);
        speaker.volumeSounds(40);
        break;
    default:
        break;
    }
}

// Blocks of uneven sizes, so that wraps and ends fall on a block's first and last frames.
constexpr unsigned int unevenBlocks[] = {660, 1, 256, 257, 4000, 37, 2, 1500, 13, 2048};

struct SteeredVirtualVoices : ::testing::TestWithParam<unsigned int> {};
} // namespace

// Voices the mixer no longer visits follow every host step as mixed ones do: positions, play
// states, ends and the tail a steal leaves are those of the scene with every voice mixed.
TEST_P(SteeredVirtualVoices, FollowTheirHostsAsMixedOnesDo) {
    std::unique_ptr<SoundBank> bank(new SoundBank());
    std::unique_ptr<Scene> all(new Scene(*bank, 0, false, GetParam()));
    std::unique_ptr<Scene> audible(new Scene(*bank, loudVoices, false, GetParam()));
    unsigned int ends = 0;
    for (unsigned int b = 0; b < 30; ++b) {
        steerStill(*all, b, false);
        steerStill(*audible, b, true);
        const unsigned int frames = unevenBlocks[b % (sizeof unevenBlocks / sizeof unevenBlocks[0])];
        all->render(frames);
        audible->render(frames);
        const auto events = all->events();
        ASSERT_EQ(events, audible->events()) << "block " << b;
        ends += static_cast<unsigned int>(events.size());
        for (unsigned int v = 0; v < sceneVoices; ++v) {
            ASSERT_EQ(all->channel(v).position(), audible->channel(v).position()) << "voice " << v << " block " << b;
            ASSERT_EQ(all->channel(v).playing(), audible->channel(v).playing()) << "voice " << v << " block " << b;
            ASSERT_EQ(all->channel(v).paused(), audible->channel(v).paused()) << "voice " << v << " block " << b;
        }
        const zolSoundChannel& tail = *zolTestAccess::soundChannel(all->speaker, sceneVoices + loudVoices);
        const zolSoundChannel& stillTail = *zolTestAccess::soundChannel(audible->speaker, sceneVoices + loudVoices);
        ASSERT_EQ(zolTestAccess::cursor(tail), zolTestAccess::cursor(stillTail)) << "block " << b;
    }
    EXPECT_GT(ends, 300u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndExactPitch, SteeredVirtualVoices, ::testing::Values(0u, ZOL_QUALITY_BEST));

namespace {
// A speaker of 16-bit mono output with voices of constant samples, one audible.
struct OneAudible : ::testing::Test {
    zolRenderDriver driver;
    zolSpeaker speaker;
    std::vector<unsigned char> levels[3];
    zolSound sounds[3];

    void SetUp() override {
        speaker.audibleVoices(1);
        ASSERT_EQ(0, speaker.open(&driver, rate, 16, false, 0, 3));
        for (unsigned int i = 0; i < 3; ++i) {
            levels[i].assign(2 * 1000, 0);
            for (size_t b = 1; b < levels[i].size(); b += 2) levels[i][b] = static_cast<unsigned char>(0x10 * (i + 1));
            zolTestAccess::setPcm(sounds[i], levels[i].data(), 1000, false, false, rate);
            sounds[i].loop(true);
        }
    }
    // 4096 x (i + 1) at gain g reads 32 x (i + 1) x g.
    static int heard(unsigned int i, unsigned int gain) { return static_cast<int>(32 * (i + 1) * gain); }
    std::vector<int> render(unsigned int frames) {
        std::vector<short> out(frames);
        driver.render(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(frames * 2));
        return std::vector<int>(out.begin(), out.end());
    }
};
} // namespace

TEST_F(OneAudible, AVoiceThatRisesIntoTheLimitFadesInAndTheOneItReplacesFadesOut) {
    ASSERT_EQ(0, speaker.playSound(&sounds[0], 0));
    ASSERT_EQ(1, speaker.playSound(&sounds[1], 1));
    speaker.channel(0)->volume(40);
    speaker.channel(1)->volume(20);
    for (int v : render(blockFrames)) ASSERT_EQ(heard(0, 40), v);
    speaker.channel(1)->volume(60);
    const std::vector<int> out = render(blockFrames);
    for (unsigned int i = 0; i < declickFrames; ++i) {
        // Both move by one share of the ramp a frame (each rounded, then their sum when stored).
        const int rising = heard(1, 60) * static_cast<int>(i + 1) / static_cast<int>(declickFrames);
        const int falling = heard(0, 40) * static_cast<int>(declickFrames - i - 1) / static_cast<int>(declickFrames);
        ASSERT_NEAR(rising + falling, out[i], 2) << "frame " << i;
    }
    for (unsigned int i = declickFrames; i < blockFrames; ++i) ASSERT_EQ(heard(1, 60), out[i]) << "frame " << i;
    // The silent voice kept playing: stopping it now reports it, as for any voice.
    speaker.channel(0)->stop();
    render(blockFrames);
    const std::vector<zolEvent> events = zolDrainEvents(speaker);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0, events[0].channel);
    EXPECT_EQ(static_cast<unsigned int>(ZOL_EVENT_STOPPED), events[0].reason);
}

// The choice is kept while nothing ranks above its least audible voice: a start below it stays
// unheard, a start above it takes its place.
TEST_F(OneAudible, AStartAboveTheChosenVoiceTakesItsPlaceAndOneBelowStaysUnheard) {
    ASSERT_EQ(0, speaker.playSound(&sounds[0], 0));
    ASSERT_EQ(1, speaker.playSound(&sounds[1], 1));
    speaker.channel(0)->volume(40);
    speaker.channel(1)->volume(20);
    for (unsigned int b = 0; b < 2; ++b)
        for (int v : render(blockFrames)) ASSERT_EQ(heard(0, 40), v);
    ASSERT_EQ(2, speaker.playSound(&sounds[2], 2 | ZOL_PLAY_PAUSED));
    speaker.channel(2)->volume(10);
    speaker.channel(2)->resume();
    for (int v : render(blockFrames)) ASSERT_EQ(heard(0, 40), v);
    speaker.channel(2)->stop();
    ASSERT_EQ(2, speaker.playSound(&sounds[2], 2 | ZOL_PLAY_PAUSED));
    speaker.channel(2)->volume(50);
    speaker.channel(2)->resume();
    const std::vector<int> out = render(blockFrames);
    for (unsigned int i = declickFrames; i < blockFrames; ++i) ASSERT_EQ(heard(2, 50), out[i]) << "frame " << i;
}

TEST_F(OneAudible, EqualVolumesGoToTheHigherPriorityThenToTheYoungerPlayback) {
    struct Case {
        unsigned int priorities[2];
        unsigned int heardVoice;
    };
    const Case cases[] = {
        {{100, 200}, 1},
        {{200, 100}, 0},
        {{128, 128}, 1}, // the later start
    };
    for (const Case& c : cases) {
        speaker.stopSounds();
        render(blockFrames);
        zolDrainEvents(speaker);
        for (unsigned int i = 0; i < 2; ++i) {
            sounds[i].priority(c.priorities[i]);
            ASSERT_EQ(static_cast<int>(i), speaker.playSound(&sounds[i], i));
            speaker.channel(static_cast<int>(i))->volume(30);
        }
        for (int v : render(blockFrames)) ASSERT_EQ(heard(c.heardVoice, 30), v) << c.priorities[0];
    }
}

TEST_F(OneAudible, NoLimitAtOrAboveThePlayingVoicesMixesThemAll) {
    for (unsigned int limit : {0u, 2u, 3u}) {
        speaker.audibleVoices(limit);
        speaker.stopSounds();
        for (unsigned int i = 0; i < 2; ++i) ASSERT_EQ(static_cast<int>(i), speaker.playSound(&sounds[i], i));
        for (int v : render(blockFrames)) ASSERT_EQ(heard(0, 64) + heard(1, 64), v) << limit;
    }
    EXPECT_EQ(3u, speaker.audibleVoices());
}

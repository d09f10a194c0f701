// Several host threads steer sounds while the refill thread mixes: the commands and
// setters must leave the speaker consistent (and ThreadSanitizer quiet).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zol.hpp"
#include "zolModBuilder.hpp"
#include "zolTestAccess.hpp"
#include "zolTestDevice.hpp"

namespace {

// Where ALSA is built in, its file plugin into /dev/null takes blocks as fast as they
// are mixed, for the most interleavings; otherwise the test device keeps real time.
const char* chooseDevice(std::string& folder, std::string& config) {
#ifdef ZOL_TEST_ALSA
    if (access("/usr/share/alsa/alsa.conf", R_OK) == 0) {
        char pattern[] = "/tmp/zol-threads-XXXXXX";
        if (mkdtemp(pattern)) {
            folder = pattern;
            config = folder + "/asoundrc";
            std::ofstream(config) << "pcm.!default { type file slave.pcm \"null\" format \"raw\" file \"/dev/null\" }\n";
            setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + config).c_str(), 1);
            return nullptr;
        }
    }
#endif
    (void)folder;
    (void)config;
    return zolTestDevice();
}

TEST(HostThreads, CommandsAndSettersRaceTheMixer) {
    std::string folder, config;
    zolWinMM device(chooseDevice(folder, config));
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&device, 22050, 16, true, 2, 8), 0);

    std::vector<unsigned char> samples(4000 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 7);
    zolSound sounds[2];
    zolTestAccess::setPcm(sounds[0], samples.data(), 4000, false, false, 22050);
    zolTestAccess::setPcm(sounds[1], samples.data(), 8000, true, false, 11025);
    sounds[1].loop(true);

    const unsigned int first = speaker.maxChannelMusics();
    const unsigned int count = speaker.maxChannelSounds();
    std::atomic<bool> failed{false};
    // The hosts share every channel: one starts a sound where another steers or queries.
    const unsigned int hostCount = 4;
    auto host = [&](unsigned int self) {
        std::mt19937 random(self + 1);
        // Long enough for many blocks to be mixed under the hosts' feet.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < end) {
            const unsigned int index = random() % count;
            zolChannel* channel = speaker.channel(static_cast<int>(first + index));
            switch (random() % 23) {
            case 0:
            case 1: {
                const unsigned int flags = random() % 3 == 0 ? ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL : index;
                const int played = speaker.playSound(&sounds[random() % 2], flags);
                if (flags & ZOL_PLAY_STEAL) {
                    if (played != -1000 && (played < static_cast<int>(first) || played >= static_cast<int>(first + count)))
                        failed = true;
                    break;
                }
                if (played != -1000 && played != static_cast<int>(first + index)) failed = true;
                break;
            }
            case 2: random() % 2 ? speaker.stopSounds() : speaker.stopSounds(random() % 10); break;
            case 3: speaker.pauseSounds(); break;
            case 4: speaker.unpauseSounds(); break;
            case 5: channel->stop(); break;
            case 6: channel->pause(); channel->resume(); break;
            case 7: channel->position(random() % 2000); break;
            case 8: channel->volume(random() % 80); channel->pan(random() % 300); break;
            case 9: channel->loop(random() % 2 == 0); break;
            case 10: speaker.volumeSounds(random() % 65); break;
            case 11: channel->fadeout(random() % 50); break;
            case 12: channel->frequency(8000 + random() % 40000); channel->speed(random() % 300); break;
            case 13:
                if (channel->position() > 0xFFFFFFu || channel->length() > 8000u) failed = true;
                // Channels and the voices that fade out what ramped stops and steals took.
                if (speaker.playingSoundInstance(&sounds[random() % 2]) > 2 * count) failed = true;
                break;
            case 15: channel->fadeTo(random() % 70, random() % 40); break;
            case 16: channel->stopAfter(random() % 20); break;
            case 17: speaker.fadeSounds(random() % 65, random() % 40); break;
            // The first choice of the band-limited mode builds its tables while blocks are mixed.
            case 18: speaker.quality(random() % 2 ? ZOL_QUALITY_SINC | random() % 4 : random() % 4); break;
            case 19: speaker.audibleVoices(random() % 4); break; // voices join and leave the audible ones
            case 20: {
                // Positioned voices: a place, a velocity and a pan law set while the mixer reads them.
                zolSoundChannel& sound = *static_cast<zolSoundChannel*>(channel);
                const float x = static_cast<float>(random() % 200) - 100.0f;
                if (sound.place(x, 0, -x) != ZOL_OK || sound.velocity(x, x, 0) != ZOL_OK) failed = true;
                if (random() % 4 == 0) sound.unplace();
                if (sound.panLaw(random() % 2) != ZOL_OK) failed = true;
                break;
            }
            case 21: {
                const float x = static_cast<float>(random() % 20) - 10.0f;
                if (speaker.listenerPosition(x, 0, 0) != ZOL_OK || speaker.listenerVelocity(0, 0, x) != ZOL_OK ||
                    speaker.listenerOrientation(x, 0, -1, 0, 1, 0) != ZOL_OK ||
                    speaker.distanceModel(random() % 7) != ZOL_OK)
                    failed = true;
                break;
            }
            case 22: {
                // Filters come, change and go; now and then a setting the setter refuses.
                const zolFilter f = {static_cast<int>(random() % 5), static_cast<float>(random() % 12000),
                                     0.5f + static_cast<float>(random() % 10), 1.0f, 0.5f};
                const int result = static_cast<zolSoundChannel*>(channel)->filter(f);
                if (result != ZOL_OK && result != ZOL_ERROR_BAD_VALUE) failed = true;
                break;
            }
            case 14: {
                // Every host drains the one queue.
                zolEvent e;
                while (speaker.nextEvent(e))
                    if (e.playbackId == 0 || e.reason < ZOL_EVENT_REACHED_END || e.reason > ZOL_EVENT_FADED ||
                        e.channel < static_cast<int>(first) || e.channel >= static_cast<int>(first + count))
                        failed = true;
                break;
            }
            }
            if (speaker.playingChannelSounds() > count) failed = true;
        }
    };
    std::vector<std::thread> hosts;
    for (unsigned int self = 0; self < hostCount; ++self) hosts.emplace_back(host, self);
    for (std::thread& t : hosts) t.join();
    EXPECT_FALSE(failed);

    speaker.stopSounds();
    EXPECT_EQ(speaker.playingChannelSounds(), 0u);
    EXPECT_EQ(speaker.close(), 0);
    if (!config.empty()) {
        remove(config.c_str());
        rmdir(folder.c_str());
    }
}

TEST(HostThreads, BusesSendsAndTheLimiterRaceTheMixer) {
    // Host threads start voices and send them to buses while others change the buses' effects,
    // gains, filters and ducking and switch the limiter, as blocks are mixed.
    std::string folder, config;
    zolWinMM device(chooseDevice(folder, config));
    zolSpeaker speaker;
    ASSERT_EQ(speaker.buses(3), 0);
    ASSERT_EQ(speaker.open(&device, 22050, 16, true, 0, 8), 0);
    std::vector<unsigned char> samples(4000 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i * 7);
    zolSound sound;
    zolTestAccess::setPcm(sound, samples.data(), 4000, false, false, 22050);
    std::atomic<bool> failed{false};
    auto host = [&](unsigned int self) {
        std::mt19937 random(self + 11);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            const unsigned int bus = 1 + random() % 3;
            const float value = static_cast<float>(random() % 1000) / 1000.0f;
            int result = 0;
            switch (random() % 9) {
            case 0: {
                const int played = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL);
                if (played >= 0) result = speaker.channel(played)->send(bus, value, random() % 2 == 0);
                break;
            }
            case 1: result = speaker.busReverb(bus, 0.1f + 3 * value, value); break;
            case 2: result = speaker.busEcho(bus, 0.001f + value / 2, value * 0.9f, value); break;
            case 3: result = speaker.busGain(bus, 2 * value); break;
            case 4: result = speaker.busDucking(bus, 1 + bus % 3, value, value / 10, value / 5); break;
            case 5: result = speaker.busPlain(bus); break;
            case 6: speaker.limiter(random() % 2 == 0); break;
            case 7:
                result = speaker.busFilter(bus, zolFilter{static_cast<int>(random() % 5), 50 + 5000 * value, 0.5f + value,
                                                          value, value});
                break;
            default: speaker.stopSounds(random() % 10); break;
            }
            if (result != 0) failed = true;
        }
    };
    std::vector<std::thread> hosts;
    for (unsigned int self = 0; self < 4; ++self) hosts.emplace_back(host, self);
    for (std::thread& t : hosts) t.join();
    EXPECT_FALSE(failed);
    speaker.stopSounds();
    EXPECT_EQ(speaker.close(), 0);
    if (!config.empty()) {
        remove(config.c_str());
        rmdir(folder.c_str());
    }
}

// Two host threads set two filters on one voice, as fast as they can, while the mixer renders:
// every set the mixer takes is one of the two whole, never a mix of both.
TEST(HostThreads, TheMixerTakesAFilterWhole) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 44100, 16, true, 0, 1), 0);
    std::vector<unsigned char> samples(4000 * 2, 0x40);
    zolSound sound;
    zolTestAccess::setPcm(sound, samples.data(), 4000, false, false, 44100);
    sound.loop(true);
    zolSoundChannel& voice = *static_cast<zolSoundChannel*>(speaker.channel(speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL)));
    const zolFilter settings[2] = {{ZOL_FILTER_LOWPASS, 300, 0.7071f, 1, 1}, {ZOL_FILTER_HIGHPASS, 9000, 4, 0.5f, 1}};
    zolBiquadCoefficients sets[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(ZOL_OK, voice.filter(settings[i]));
        sets[i] = zolTestAccess::publishedFilter(voice);
    }
    const auto same = [](const zolBiquadCoefficients& a, const zolBiquadCoefficients& b) {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> hosts;
    for (int i = 0; i < 2; ++i)
        hosts.emplace_back([&, i] {
            while (!stop) voice.filter(settings[i]);
        });
    std::vector<unsigned char> block(256 * 4);
    unsigned int torn = 0;
    for (int n = 0; n < 4000; ++n) {
        driver.render(block.data(), static_cast<int>(block.size()));
        const zolBiquadCoefficients& taken = zolTestAccess::filterVoice(voice).to;
        if (!same(taken, sets[0]) && !same(taken, sets[1])) ++torn;
    }
    stop = true;
    for (std::thread& t : hosts) t.join();
    EXPECT_EQ(0u, torn);
    EXPECT_EQ(speaker.close(), 0);
}

TEST(HostThreads, MusicReplaysRaceTheMixer) {
    std::string folder, config;
    zolWinMM device(chooseDevice(folder, config));
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&device, 22050, 16, true, 2, 1), 0);

    ModSpec spec;
    spec.songLength = 2;
    spec.orders = {0, 1};
    spec.samples = {{400, 0, 64, 100, 200}, {300, 3, 40, 0, 1}};
    std::vector<unsigned char> image = buildMod(spec);
    zolMusic music;
    ASSERT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), 0);

    std::atomic<bool> failed{false};
    auto host = [&](unsigned int self) {
        std::mt19937 random(self + 11);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < end) {
            const unsigned int index = random() % 2;
            zolChannel* channel = speaker.channel(static_cast<int>(index));
            switch (random() % 9) {
            case 0: speaker.playMusic(&music, index | ZOL_PLAY_REPLAY | (random() % 2 ? ZOL_PLAY_ONCE : 0u)); break;
            case 1: speaker.stopMusics(); break;
            case 2: speaker.pauseMusics(); speaker.unpauseMusics(); break;
            case 3: channel->position(random() % 130); break;
            case 4: channel->volume(random() % 80); channel->pan(random() % 300); break;
            case 5: speaker.volumeMusics(random() % 65); break;
            case 6: channel->stop(); break;
            case 7:
                if (channel->position() >= 2 * 64) failed = true;
                break;
            case 8: {
                zolEvent e;
                while (speaker.nextEvent(e))
                    if (e.channel < 0 || e.channel > 1) failed = true;
                break;
            }
            }
        }
    };
    std::vector<std::thread> hosts;
    for (unsigned int self = 0; self < 3; ++self) hosts.emplace_back(host, self);
    for (std::thread& t : hosts) t.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(speaker.close(), 0);
    if (!config.empty()) {
        remove(config.c_str());
        rmdir(folder.c_str());
    }
}

} // namespace

// A host stops a channel and then frees what it played: stop() must wait for a block being
// mixed, or the mixer would read the freed data. The mixing block is stood in for by another
// thread holding the driver's lock for a while.
TEST(HostThreads, StopWaitsForTheBlockBeingMixed) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 22050, 16, true, 1, 2), 0);
    std::vector<unsigned char> samples(4000);
    zolSound sound;
    zolTestAccess::setPcm(sound, samples.data(), 4000, true, false, 22050);
    const int number = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    ASSERT_GE(number, 0);
    zolChannel* channel = speaker.channel(number);
    zolChannel* music = speaker.channel(0);

    std::atomic<int> stage{0};
    std::thread mixer([&] {
        driver.enterCriticalSection();
        stage.store(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stage.store(2);
        driver.leaveCriticalSection();
    });
    while (stage.load() == 0) std::this_thread::yield();
    channel->stop();
    EXPECT_EQ(stage.load(), 2) << "stop() returned while a block was being mixed";
    mixer.join();
    EXPECT_FALSE(channel->playing());
    music->stop(); // a channel that never played stops the same way, without waiting forever
    speaker.close();
}

// A host that unloads a sound as soon as playingSoundInstance gives 0 after a ramped stop or a
// steal: the fade-out's reads on the refill thread must all be over by then (ASan sees a late
// read, ThreadSanitizer one not ordered before the free).
TEST(HostThreads, ASoundIsFreeToGoOnceNothingPlaysIt) {
    zolWinMM device(zolTestDevice());
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&device, 22050, 16, true, 1, 1), 0);
    std::vector<unsigned char> silence(2000, 128);
    zolSound taker;
    zolTestAccess::setPcm(taker, silence.data(), 2000, true, false, 22050);
    taker.loop(true);
    taker.priority(255);
    const auto waitFor = [](auto done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    for (unsigned int round = 0; round < 8; ++round) {
        std::vector<unsigned char>* samples = new std::vector<unsigned char>(4000, static_cast<unsigned char>(round * 31));
        zolSound* sound = new zolSound;
        zolTestAccess::setPcm(*sound, samples->data(), 4000, true, false, 22050);
        sound->loop(true);
        zolChannel* channel = speaker.channel(speaker.playSound(sound, ZOL_PLAY_ANY_CHANNEL));
        ASSERT_NE(channel, nullptr);
        // Mixed at least once: the block that does it also mixes what the last round left.
        waitFor([&] { return channel->position() > 0; });
        if (round % 2)
            ASSERT_GE(speaker.playSound(&taker, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_STEAL), 0);
        else
            speaker.stopSounds(ZOL_DECLICK_MS);
        waitFor([&] { return speaker.playingSoundInstance(sound) == 0; });
        EXPECT_EQ(speaker.playingSoundInstance(sound), 0u);
        delete sound;
        delete samples;
        speaker.stopSounds();
    }
    EXPECT_EQ(speaker.close(), 0);
}

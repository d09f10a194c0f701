// Rendering must not allocate: every allocation in this binary is counted while blocks render.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "speaker/zolMixKernels.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "speaker/zolStreamFeeder.hpp"
#include "zolTestAccess.hpp"

namespace {
std::atomic<bool> counting(false);
std::atomic<long> allocations(0);

void* counted(size_t size) {
    if (counting.load()) ++allocations;
    return size ? ::malloc(size) : ::malloc(1);
}
} // namespace

void* operator new(size_t size) {
    void* p = counted(size);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return counted(size); }
// GCC sees free() on memory from operator new, not that this operator new is malloc itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { ::free(p); }
void operator delete[](void* p) noexcept { ::free(p); }
void operator delete(void* p, size_t) noexcept { ::free(p); }
void operator delete[](void* p, size_t) noexcept { ::free(p); }

// The C allocator too, where no sanitizer owns it already.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZOL_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZOL_COUNT_MALLOC 0
#endif
#endif
#if !defined(ZOL_COUNT_MALLOC) && defined(__GLIBC__)
#define ZOL_COUNT_MALLOC 1
#endif

#if defined(ZOL_COUNT_MALLOC) && ZOL_COUNT_MALLOC
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif

TEST(MixerAllocations, RenderingAllocatesNothing) {
    // Every source format, looping and ending, centre and off-centre, positioned voices gliding
    // as the listener moves, enough loud voices for 64-bit sums, at every output format, kernel
    // set and quality mode, and each with the band-limited mode too.
    std::vector<unsigned char> bytes(4 * 3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i % 2 ? 0x7F : 0xFF);
    zolSound sounds[4];
    for (int f = 0; f < 4; ++f) zolTestAccess::setPcm(sounds[f], bytes.data(), 3000, f < 2, f % 2 == 1, 11025 * (f + 1));

    for (int level = 0; level <= zolMixLevels - 1; ++level) {
        if (zolSelectMixKernels(level) != level) continue;
        for (unsigned int bits : {8u, 16u}) {
            for (bool stereo : {false, true}) {
                for (unsigned int sinc : {0u, ZOL_QUALITY_SINC}) {
                    zolRenderDriver driver;
                    zolSpeaker speaker;
                    // Each quality mode once per kernel set.
                    speaker.quality((bits == 16 ? ZOL_QUALITY_INTERPOLATE : 0u) | (stereo ? ZOL_QUALITY_EXACT_PITCH : 0u) |
                                    sinc);
                    // Half of them with virtual voices, which rise into the audible ones as they are raised.
                    speaker.audibleVoices(bits == 16 ? 64 : 0);
                    // Half of them with buses (a reverb, an echo, a plain one ducked by the
                    // echo's input) that most voices are sent to, and the limiter.
                    const bool buses = stereo == (bits == 16);
                    speaker.buses(buses ? 3 : 0);
                    speaker.limiter(buses);
                    ASSERT_EQ(0, speaker.open(&driver, 22050, bits, stereo, 1, 300));
                    if (buses) {
                        ASSERT_EQ(0, speaker.busReverb(1, 1.5f, 0.3f));
                        ASSERT_EQ(0, speaker.busEcho(2, 0.2f, 0.6f, 0.4f));
                        ASSERT_EQ(0, speaker.busDucking(3, 2, 0.3f, 0.01f, 0.2f));
                    }
                    for (int i = 0; i < 300; ++i) {
                        zolSound& sound = sounds[i % 4];
                        sound.loop(i % 3 != 0);
                        sound.pan(i % 5 == 0 ? 128 : static_cast<unsigned int>(i % 256));
                        sound.volume(bits == 16 ? static_cast<unsigned int>(i % 64) : 64u);
                        const int number = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
                        ASSERT_GE(number, 0);
                        // Every third voice positioned and moving, every fifth on the constant-power law.
                        zolSoundChannel& channel = *static_cast<zolSoundChannel*>(speaker.channel(number));
                        if (i % 3 == 1) {
                            channel.place(static_cast<float>(i % 7) - 3, 0, -2);
                            channel.velocity(static_cast<float>(i % 11) * 10, 0, 0);
                        }
                        if (i % 5 == 2) channel.panLaw(ZOL_PAN_CONSTANT_POWER);
                        if (buses && i % 4) {
                            ASSERT_EQ(0, channel.send(i % 4, 0.5f, i % 8 < 4));
                        }
                    }
                    std::vector<unsigned char> out(4096);
                    counting = true;
                    for (int block = 0; block < 40; ++block) {
                        speaker.channel(1 + block * 7)->volume(64);
                        speaker.listenerPosition(static_cast<float>(block) / 10, 0, 0);
                        driver.render(out.data(), 8 * (1 + block * 13 % 512));
                    }
                    counting = false;
                    EXPECT_EQ(0, allocations.load()) << "level " << level << ", " << bits << " bits, stereo " << stereo
                                                     << ", quality " << speaker.quality();
                    allocations = 0;
                }
            }
        }
    }
    zolSelectMixKernels(zolMixLevels - 1);
}

#ifdef ZOL_TEST_HAVE_FLAC
TEST(MixerAllocations, MixingStreamsAllocatesNothing) {
    // A looping stereo stream, a mono one that ends, and one starved, at every output format and
    // in the default, linear and band-limited modes:
    // the feeder is held while blocks render, so only the audio side is counted.
    std::vector<unsigned char> files[2];
    const char* names[2] = {"flac_stereo.flac", "flac_mono.flac"};
    for (int f = 0; f < 2; ++f) {
        FILE* in = fopen((std::string(ZOL_CODEC_FIXTURES) + "/" + names[f]).c_str(), "rb");
        ASSERT_TRUE(in);
        unsigned char chunk[4096];
        for (size_t got; (got = fread(chunk, 1, sizeof chunk, in)) > 0;) files[f].insert(files[f].end(), chunk, chunk + got);
        fclose(in);
    }
    for (unsigned int bits : {8u, 16u}) {
        for (bool stereo : {false, true}) {
            for (unsigned int quality : {0u, ZOL_QUALITY_BEST, ZOL_QUALITY_SINC}) {
                zolStream streams[3];
                for (int s = 0; s < 3; ++s) ASSERT_EQ(0, streams[s].load(files[s % 2].data(), files[s % 2].size(), false));
                streams[0].loop(true);
                zolRenderDriver driver;
                zolSpeaker speaker;
                ASSERT_EQ(0, speaker.open(&driver, 22050, bits, stereo, 3, 1));
                speaker.quality(quality);
                for (zolStream& stream : streams) ASSERT_GE(speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL), 0);
                zolStreamFeeder& feeder = *zolTestAccess::speakerState(speaker)->feeder.load();
                feeder.held = true;
                feeder.lock.enter(); // a pass that began before the hold is over
                feeder.lock.leave();
                speaker.channel(1)->pan(40);
                speaker.channel(2)->fadeTo(10, 50);
                std::vector<unsigned char> out(8192);
                counting = true;
                for (int block = 0; block < 60; ++block) driver.render(out.data(), 8 * (1 + block * 13 % 1024));
                counting = false;
                EXPECT_EQ(0, allocations.load()) << bits << " bits, stereo " << stereo << ", quality " << quality;
                EXPECT_GT(streams[2].underruns(), 0u);
                allocations = 0;
            }
        }
    }
}
#endif

TEST(MixerAllocations, TheCounterSeesAllocations) {
    counting = true;
    std::vector<int>* probe = new std::vector<int>(100);
    counting = false;
    delete probe;
    EXPECT_GE(allocations.exchange(0), 2);
}

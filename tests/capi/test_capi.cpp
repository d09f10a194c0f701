// The rules that belong to the C layer itself, exercised through the C functions only.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "capiFromC.h"
#include "capiImages.hpp"
#include "zol.h"

namespace {
constexpr int musicChannels = 2;
constexpr int soundChannels = 4;

struct CApi : ::testing::Test {
    zolRenderDriver* renderer = zolRenderDriver_create();
    zolSpeaker* speaker = zolSpeaker_create();
    zolSound* sound = zolSound_create();
    zolMusic* music = zolMusic_create();

    void SetUp() override {
        ASSERT_TRUE(renderer && speaker && sound && music);
        ASSERT_EQ(ZOL_OK, zolSpeaker_openDriver(speaker, zolRenderDriver_driver(renderer), 22050, 16, true,
                                                musicChannels, soundChannels));
    }
    void TearDown() override {
        zolSpeaker_destroy(speaker);
        zolSound_destroy(sound);
        zolMusic_destroy(music);
        zolRenderDriver_destroy(renderer);
    }
    std::vector<unsigned char> render(int frames) {
        std::vector<unsigned char> block(static_cast<size_t>(frames) * 4);
        EXPECT_EQ(ZOL_OK, zolRenderDriver_render(renderer, block.data(), static_cast<int>(block.size())));
        return block;
    }
    zolChannel* soundChannel(int index) { return zolSpeaker_channel(speaker, musicChannels + index); }
};
} // namespace

TEST(CApiFromC, HeaderAndTypesWorkAsCSeesThem) { EXPECT_EQ(nullptr, capiCheckFromC()); }

TEST(CApiDestroy, NullHandlesAreIgnored) {
    zolSpeaker_destroy(nullptr);
    zolSound_destroy(nullptr);
    zolMusic_destroy(nullptr);
    zolRenderDriver_destroy(nullptr);
    zolWinMM_destroy(nullptr);
    zolStream_destroy(nullptr);
}

TEST_F(CApi, StreamsGiveTheirResultsAndRefusals) {
    zolStream* stream = zolStream_create();
    ASSERT_TRUE(stream);
    zolSpeaker_feedStreams(speaker); // no feeder yet: nothing to do
    EXPECT_EQ(ZOL_ERROR_REFUSED, zolSpeaker_playStream(speaker, stream, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_STREQ("stream not loaded", zolSpeaker_refusal(speaker));
    const std::vector<unsigned char> wave = capi::waveImage(22050, 8, 1, capi::rampSamples8(100));
    EXPECT_EQ(ZOL_OK, zolStream_loadMemory(stream, wave.data(), wave.size(), true));
    EXPECT_STREQ("WAVE", zolStream_codec(stream));
    EXPECT_EQ(100u, zolStream_length(stream));
    const std::vector<unsigned char> threeChannels = capi::waveImage(22050, 8, 3, capi::rampSamples8(99));
    EXPECT_EQ(ZOL_ERROR_UNSUPPORTED, zolStream_loadMemory(stream, threeChannels.data(), threeChannels.size(), true));
    EXPECT_STRNE("", zolStream_refusal(stream));
    EXPECT_FALSE(zolStream_loaded(stream));
    EXPECT_EQ(nullptr, zolStream_codec(stream));
    EXPECT_EQ(ZOL_STREAM_UNKNOWN_LENGTH, zolStream_length(stream));
    EXPECT_EQ(ZOL_ERROR_NO_MEMORY, zolStream_loadMemory(stream, nullptr, 4, false));
    EXPECT_EQ(ZOL_ERROR_NOT_FOUND, zolStream_loadFileUtf8(stream, "/nonexistent/zol/stream.ogg"));
    EXPECT_EQ(ZOL_ERROR_NOT_FOUND, zolStream_loadFile(stream, L"/nonexistent/zol/stream.ogg"));
    zolStream_destroy(stream);
}

TEST_F(CApi, DestroyingAnOpenSpeakerClosesItsDriverButLeavesItAlive) {
    zolSpeaker_destroy(speaker);
    speaker = nullptr;
    unsigned char block[8];
    EXPECT_EQ(ZOL_ERROR_NOT_OPEN, zolRenderDriver_render(renderer, block, sizeof block));
}

TEST_F(CApi, ChannelSettersReachEachKindsOwnBehaviour) {
    std::vector<unsigned char> image = capi::waveImage(22050, 8, 1, capi::rampSamples8(8000));
    ASSERT_EQ(ZOL_OK, zolSound_loadMemory(sound, image.data(), static_cast<unsigned int>(image.size()), 0));
    zolChannel* voice = soundChannel(0);
    zolChannel* tracker = zolSpeaker_channel(speaker, 0);
    ASSERT_EQ(musicChannels, zolSpeaker_playSound(speaker, sound, ZOL_PLAY_ANY_CHANNEL));

    // Each kind scales by its own group volume; the base setter would not touch the gain.
    zolSpeaker_setVolumeSounds(speaker, 32);
    zolSpeaker_setVolumeMusics(speaker, 16);
    zolChannel_setVolume(voice, 64);
    zolChannel_setVolume(tracker, 64);
    EXPECT_EQ(32u, zolChannel_getVolume(voice));
    EXPECT_EQ(16u, zolChannel_getVolume(tracker));

    // The sound channel's fade-out lowers the gain in three steps (64 -> 42 -> 21 -> 7, then x 32/64);
    // the base fade-out of a music channel leaves the gain as it was.
    zolChannel_setFadeout(voice, 100);
    zolChannel_setFadeout(tracker, 100);
    EXPECT_EQ(3u, zolChannel_getVolume(voice));
    EXPECT_EQ(16u, zolChannel_getVolume(tracker));
}

// Positioned voices through C: a sound channel takes a place (its pan follows it), a music
// channel has none, and values that are not finite are refused with ZOL_ERROR_BAD_VALUE.
TEST_F(CApi, PositionedVoicesOnSoundChannelsOnly) {
    std::vector<unsigned char> image = capi::waveImage(22050, 16, 1, std::vector<unsigned char>(4000, 0x40));
    ASSERT_EQ(ZOL_OK, zolSound_loadMemory(sound, image.data(), static_cast<unsigned int>(image.size()), 0));
    zolSound_setLoop(sound, true);
    zolChannel* voice = soundChannel(0);
    zolChannel* tracker = zolSpeaker_channel(speaker, 0);
    ASSERT_EQ(musicChannels, zolSpeaker_playSound(speaker, sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED));
    EXPECT_EQ(ZOL_OK, zolChannel_place(voice, 2, 0, 0));
    EXPECT_TRUE(zolChannel_placed(voice));
    EXPECT_EQ(ZOL_ERROR_BAD_VALUE, zolChannel_setVelocity(voice, 0, 0, 1.0f / 0.0f));
    EXPECT_EQ(ZOL_ERROR_BAD_VALUE, zolChannel_setCone(voice, 90, 400, 0));
    EXPECT_EQ(ZOL_OK, zolChannel_setDistances(voice, 1, 10, 1));
    EXPECT_EQ(ZOL_ERROR_BAD_VALUE, zolSpeaker_setSpeedOfSound(speaker, -1));
    EXPECT_EQ(ZOL_OK, zolSpeaker_setDistanceModel(speaker, ZOL_DISTANCE_LINEAR_CLAMPED));
    EXPECT_EQ(ZOL_DISTANCE_LINEAR_CLAMPED, zolSpeaker_getDistanceModel(speaker));
    EXPECT_EQ(ZOL_ERROR_UNSUPPORTED, zolChannel_place(tracker, 1, 0, 0));
    EXPECT_EQ(ZOL_ERROR_UNSUPPORTED, zolChannel_setPanLaw(tracker, ZOL_PAN_CONSTANT_POWER));
    EXPECT_FALSE(zolChannel_placed(tracker));
    zolChannel_resume(voice);
    // On the right alone.
    const std::vector<unsigned char> block = render(200);
    for (int frame = 0; frame < 200; ++frame) {
        EXPECT_EQ(0, block[4 * frame] | block[4 * frame + 1]) << frame;
        EXPECT_NE(0, block[4 * frame + 2] | block[4 * frame + 3]) << frame;
    }
    EXPECT_EQ(ZOL_OK, zolChannel_unplace(voice));
    EXPECT_EQ(ZOL_OK, zolChannel_setPanLaw(voice, ZOL_PAN_CONSTANT_POWER));
    EXPECT_EQ(ZOL_PAN_CONSTANT_POWER, zolChannel_getPanLaw(voice));
}

TEST_F(CApi, PositionAndLengthCountInEachKindsUnits) {
    // 16-bit stereo: one position unit is four frames.
    std::vector<unsigned char> samples(1000 * 4, 0);
    std::vector<unsigned char> wave = capi::waveImage(22050, 16, 2, samples);
    ASSERT_EQ(ZOL_OK, zolSound_loadMemory(sound, wave.data(), static_cast<unsigned int>(wave.size()), 0));
    std::vector<unsigned char> mod = capi::modImage(3);
    ASSERT_EQ(ZOL_OK, zolMusic_loadMemory(music, mod.data(), static_cast<unsigned int>(mod.size()), 0));
    ASSERT_EQ(musicChannels + 1, zolSpeaker_playSound(speaker, sound, 1));
    ASSERT_EQ(1, zolSpeaker_playMusic(speaker, music, 1));
    zolChannel* voice = soundChannel(1);
    zolChannel* tracker = zolSpeaker_channel(speaker, 1);

    EXPECT_EQ(250u, zolChannel_length(voice));
    EXPECT_EQ(3u * 64, zolChannel_length(tracker));
    zolChannel_setPosition(voice, 100);
    zolChannel_setPosition(tracker, 2 * 64 + 5);
    EXPECT_EQ(100u, zolChannel_getPosition(voice));
    EXPECT_EQ(2u * 64 + 5, zolChannel_getPosition(tracker));
}

TEST_F(CApi, MemoryLoadsCopyTheCallersBytesWhateverTheFlags) {
    const std::vector<unsigned char> samples = capi::rampSamples8(2000);
    const std::vector<unsigned char> wave = capi::waveImage(22050, 8, 1, samples);
    std::unique_ptr<std::vector<unsigned char>> callers(new std::vector<unsigned char>(wave));
    ASSERT_EQ(ZOL_OK, zolSound_loadMemory(sound, callers->data(), static_cast<unsigned int>(callers->size()), 0));
    std::vector<unsigned char> mod = capi::modImage(3);
    std::unique_ptr<std::vector<unsigned char>> callersMod(new std::vector<unsigned char>(mod));
    ASSERT_EQ(ZOL_OK,
              zolMusic_loadMemory(music, callersMod->data(), static_cast<unsigned int>(callersMod->size()), 0));
    // Overwrite, then free: a borrowed image would now play noise or read freed memory.
    memset(callers->data() + 44, 0, samples.size());
    (*callersMod)[950] = 1;
    callers.reset();
    callersMod.reset();

    ASSERT_EQ(ZOL_OK, zolSpeaker_playMusic(speaker, music, ZOL_PLAY_ANY_CHANNEL));
    EXPECT_EQ(3u * 64, zolChannel_length(zolSpeaker_channel(speaker, 0)));
    ASSERT_EQ(musicChannels, zolSpeaker_playSound(speaker, sound, ZOL_PLAY_ANY_CHANNEL));
    const std::vector<unsigned char> fromCopy = render(256);
    zolSpeaker_stopSounds(speaker);

    zolSound* reference = zolSound_create();
    ASSERT_EQ(ZOL_OK, zolSound_loadMemory(reference, wave.data(), static_cast<unsigned int>(wave.size()), 0));
    ASSERT_EQ(musicChannels, zolSpeaker_playSound(speaker, reference, ZOL_PLAY_ANY_CHANNEL));
    const std::vector<unsigned char> fromOriginal = render(256);
    zolSpeaker_stopSounds(speaker);
    zolSound_destroy(reference);

    EXPECT_EQ(fromOriginal, fromCopy);
    EXPECT_NE(std::vector<unsigned char>(fromCopy.size(), 0), fromCopy);
}

TEST_F(CApi, ResultsPassThroughUnchanged) {
    zolSpeaker* closed = zolSpeaker_create();
    unsigned char block[8];
    std::vector<unsigned char> garbage(2048, 0x5A);
    std::vector<unsigned char> oddWidth = capi::waveImage(22050, 12, 1, std::vector<unsigned char>(60, 0));
    struct Case {
        const char* what;
        int expected;
        int actual;
    };
    const Case cases[] = {
        {"buffer length while open", ZOL_ERROR_ALREADY_OPEN, zolSpeaker_setBufferLength(speaker, 100)},
        {"negative buffer length", ZOL_ERROR_NEGATIVE_LENGTH, zolSpeaker_setBufferLength(closed, -1)},
        {"buffer length", ZOL_OK, zolSpeaker_setBufferLength(closed, 90)},
        {"buffer length read back", 90, zolSpeaker_getBufferLength(closed)},
        {"second open", ZOL_ERROR_ALREADY_OPEN,
         zolSpeaker_openDriver(speaker, zolRenderDriver_driver(renderer), 22050, 16, true, 1, 1)},
        {"open without a driver", ZOL_ERROR_NO_DRIVER, zolSpeaker_openDriver(closed, nullptr, 22050, 16, true, 1, 1)},
        {"play an empty sound", ZOL_ERROR_REFUSED, zolSpeaker_playSound(speaker, sound, ZOL_PLAY_ANY_CHANNEL)},
        {"fade in an empty sound", ZOL_ERROR_REFUSED, zolSpeaker_playSoundFadeIn(speaker, sound, ZOL_PLAY_ANY_CHANNEL, 5)},
        {"play an empty module", ZOL_ERROR_REFUSED, zolSpeaker_playMusic(speaker, music, ZOL_PLAY_ANY_CHANNEL)},
        {"sound from null memory", ZOL_ERROR_NO_MEMORY, zolSound_loadMemory(sound, nullptr, 100, 0)},
        {"sound from garbage", ZOL_ERROR_MALFORMED, zolSound_loadMemory(sound, garbage.data(), 2048, 0)},
        {"sound of 12-bit samples", ZOL_ERROR_UNSUPPORTED,
         zolSound_loadMemory(sound, oddWidth.data(), static_cast<unsigned int>(oddWidth.size()), 0)},
        {"sound file missing", ZOL_ERROR_NOT_FOUND, zolSound_loadFile(sound, L"zol-no-such-folder/a.wav")},
        {"sound UTF-8 file missing", ZOL_ERROR_NOT_FOUND, zolSound_loadFileUtf8(sound, "zol-no-such-folder/\xc3\xa9.wav")},
        {"module from null memory", ZOL_ERROR_NO_MEMORY, zolMusic_loadMemory(music, nullptr, 100, 0)},
        {"module from garbage", ZOL_ERROR_UNSUPPORTED, zolMusic_loadMemory(music, garbage.data(), 2048, 0)},
        {"module file missing", ZOL_ERROR_NOT_FOUND, zolMusic_loadFile(music, L"zol-no-such-folder/a.mod")},
        {"module UTF-8 file missing", ZOL_ERROR_NOT_FOUND, zolMusic_loadFileUtf8(music, "zol-no-such-folder/a.mod")},
        {"render a bad byte count", ZOL_ERROR_INVALID, zolRenderDriver_render(renderer, block, 6)},
        {"close", ZOL_OK, zolSpeaker_close(closed)},
        {"signed limit", -1, (zolSound_setMaxplaybacks(sound, -1), zolSound_getMaxplaybacks(sound))},
        {"loop flag", 1, (zolMusic_setLoop(music, true), zolMusic_getLoop(music) ? 1 : 0)},
        {"version", ZOL_VERSION_NUMBER, static_cast<int>(zolUtility_version())},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual) << c.what;
    EXPECT_EQ(0u, zolSpeaker_maxChannelSounds(closed));
    EXPECT_EQ(static_cast<unsigned int>(soundChannels), zolSpeaker_maxChannelSounds(speaker));
    EXPECT_EQ(static_cast<unsigned int>(musicChannels), zolSpeaker_maxChannelMusics(speaker));
    EXPECT_EQ(std::string("playback refused"), zolUtility_resultText(ZOL_ERROR_REFUSED));
    EXPECT_EQ(std::string("unknown result code"), zolUtility_resultText(12345));
    zolSpeaker_destroy(closed);
}

// A device driver picked from C: its block length, the ring in force, where it plays.
TEST(CApiDevice, BlockLengthAndRingInForce) {
    struct Case {
        unsigned int asked, inForce;
    } lengths[] = {{0, 2}, {2, 2}, {5, 5}, {30, 30}, {31, 30}};
    for (const Case& c : lengths) {
        zolWinMM* device = zolWinMM_create(nullptr, c.asked);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(zolWinMM_blockLength(device), c.inForce) << c.asked << " ms asked";
        EXPECT_EQ(zolWinMM_bufferLength(device), 0u);
        EXPECT_STREQ(zolWinMM_refusal(device), "");
        zolWinMM_destroy(device);
    }
    // A device that refuses gives the same code as a bad format; the refusal names it.
    zolWinMM* missing = zolWinMM_create("no-such-device-anywhere", 5);
    zolSpeaker* refused = zolSpeaker_create();
    EXPECT_EQ(zolSpeaker_openDriver(refused, zolWinMM_driver(missing), 22050, 16, true, 0, 2), ZOL_ERROR_INVALID);
    EXPECT_NE(strstr(zolWinMM_refusal(missing), "no-such-device-anywhere"), nullptr) << zolWinMM_refusal(missing);
    zolSpeaker_destroy(refused);
    zolWinMM_destroy(missing);
#ifndef _WIN32
    zolWinMM* device = zolWinMM_create("null", 5);
    zolSpeaker* speaker = zolSpeaker_create();
    ASSERT_EQ(zolSpeaker_setBufferLength(speaker, 20), ZOL_OK);
    EXPECT_EQ(zolSpeaker_bufferLengthInForce(speaker), 20);
    ASSERT_EQ(zolSpeaker_openDriver(speaker, zolWinMM_driver(device), 22050, 16, true, 0, 2), ZOL_OK);
    EXPECT_TRUE(zolWinMM_onNullDevice(device));
    EXPECT_EQ(zolWinMM_bufferLength(device), 20u);
    EXPECT_EQ(zolSpeaker_bufferLengthInForce(speaker), 20);
    EXPECT_EQ(zolWinMM_underruns(device), 0u);
    zolSpeaker_close(speaker);
    // 180 ms in 5 ms blocks is more than the ring's 32 blocks: what is in force says so.
    ASSERT_EQ(zolSpeaker_setBufferLength(speaker, 180), ZOL_OK);
    ASSERT_EQ(zolSpeaker_openDriver(speaker, zolWinMM_driver(device), 22050, 16, true, 0, 2), ZOL_OK);
    EXPECT_EQ(zolSpeaker_getBufferLength(speaker), 180);
    EXPECT_EQ(zolSpeaker_bufferLengthInForce(speaker), 162);
    zolSpeaker_destroy(speaker);
    EXPECT_EQ(zolWinMM_bufferLength(device), 0u);
    zolWinMM_destroy(device);
#endif
}

#ifndef _WIN32
// The device list from C is the C++ one: on Linux it ends with the null device, and what it
// names can be opened from C.
TEST(CApiDevice, ListEndsWithTheNullDeviceThatOpens) {
    zolDeviceList* list = zolDeviceList_create();
    ASSERT_NE(list, nullptr);
    const unsigned int count = zolDeviceList_count(list);
    ASSERT_GT(count, 0u);
    EXPECT_STREQ(zolDeviceList_name(list, count - 1), "null");
    zolWinMM* device = zolWinMM_create(zolDeviceList_name(list, count - 1), 10);
    zolDeviceList_destroy(list);
    zolSpeaker* speaker = zolSpeaker_create();
    ASSERT_EQ(zolSpeaker_openDriver(speaker, zolWinMM_driver(device), 22050, 16, true, 0, 2), ZOL_OK);
    EXPECT_TRUE(zolWinMM_onNullDevice(device));
    zolSpeaker_destroy(speaker);
    zolWinMM_destroy(device);
}
#endif

// The resource loaders reach the resources this program carries (zol_add_resources).
TEST(CApiResources, SoundAndModuleResources) {
    zolSound* sound = zolSound_create();
    zolMusic* music = zolMusic_create();
    const zolModuleHandle program = nullptr;
    EXPECT_EQ(zolSound_loadResource(sound, program, 301, 0), ZOL_OK);
    EXPECT_TRUE(zolSound_loaded(sound));
    EXPECT_EQ(zolSound_bits(sound), 8u);
    EXPECT_EQ(zolSound_loadResource(sound, program, 399, ZOL_LOAD_COPY), ZOL_ERROR_NOT_FOUND);
    EXPECT_FALSE(zolSound_loaded(sound));
    EXPECT_EQ(zolMusic_loadResource(music, program, 302, 0), ZOL_OK);
    EXPECT_TRUE(zolMusic_loaded(music));
    EXPECT_EQ(zolMusic_loadResource(music, program, 301, 0), ZOL_ERROR_NOT_FOUND) << "a WAVE resource is no PTMOD";
    zolSound_destroy(sound);
    zolMusic_destroy(music);
}

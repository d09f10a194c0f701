// The library on Windows (run under wine): the waveform driver on the real waveOut,
// module resources, and files named relative to the executable.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "zol.hpp"

namespace {

// Which audio the runner set up for wine: "capture" (ALSA's default PCM is a file), "none" (no
// device at all) or "server" (a PulseAudio server with two sinks); other cases skip.
std::string wineAudio() {
    const char* mode = getenv("ZOL_WINE_AUDIO");
    return mode ? mode : "";
}

struct BlockLog {
    BlockLog() { InitializeCriticalSection(&section); }
    ~BlockLog() { DeleteCriticalSection(&section); }

    static void callback(void* user, unsigned char* buffer, int byteCount) {
        BlockLog* log = static_cast<BlockLog*>(user);
        EnterCriticalSection(&log->section);
        const size_t number = log->blocks.size();
        for (int i = 0; i < byteCount; ++i) buffer[i] = static_cast<unsigned char>(number * 37 + i * 11 + 1);
        log->blocks.emplace_back(buffer, buffer + byteCount);
        LeaveCriticalSection(&log->section);
    }
    size_t count() {
        EnterCriticalSection(&section);
        const size_t n = blocks.size();
        LeaveCriticalSection(&section);
        return n;
    }
    bool waitFor(size_t n) {
        for (int i = 0; i < 2000 && count() < n; ++i) Sleep(5);
        return count() >= n;
    }

    CRITICAL_SECTION section;
    std::vector<std::vector<unsigned char>> blocks;
};

const AudioSpec stereo16{22050, ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED, 2};

std::vector<unsigned char> readFile(const wchar_t* path) {
    std::vector<unsigned char> bytes;
    FILE* file = _wfopen(path, L"rb");
    if (!file) return bytes;
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

// Wine's device hands the blocks to ALSA's file plugin: the file must hold the silent ring
// and then the refilled blocks exactly as written, in order. Through WASAPI, the default,
// which names its endpoint, and through waveOut, which ZOL_AUDIO_DRIVER=waveout picks.
TEST(WindowsDriver, BlocksReachTheDeviceUnchanged) {
    if (wineAudio() != "capture") GTEST_SKIP() << "needs ZOL_WINE_AUDIO=capture";
    const char* capture = getenv("ZOL_CAPTURE_FILE");
    ASSERT_NE(capture, nullptr);
    wchar_t path[512];
    ASSERT_GT(MultiByteToWideChar(CP_UTF8, 0, capture, -1, path, 512), 0);

    for (const char* driverName : {"", "waveout"}) {
        SCOPED_TRACE(*driverName ? driverName : "WASAPI");
        _putenv_s("ZOL_AUDIO_DRIVER", driverName);
        DeleteFileW(path);
        BlockLog log;
        zolWinMM driver;
        ASSERT_EQ(driver.open(&stereo16, 3969, &BlockLog::callback, &log), 0);
        char name[128];
        driver.outputDevice(name, sizeof name);
        if (*driverName) {
            EXPECT_STREQ(name, "") << "waveOut names no device";
        } else {
            const zolDeviceList devices;
            ASSERT_GT(devices.count(), 0u);
            EXPECT_STREQ(name, devices.name(0)) << "WASAPI plays on the default endpoint, listed first";
        }
        driver.resume();
        ASSERT_TRUE(log.waitFor(40));
        driver.suspend();
        driver.resume();
        ASSERT_TRUE(log.waitFor(log.count() + 6));
        ASSERT_EQ(driver.close(), 0);
        const size_t filled = log.count();
        Sleep(50);
        EXPECT_EQ(log.count(), filled) << "a callback ran after close";

        const size_t blockBytes = log.blocks[0].size();
        EXPECT_EQ(blockBytes, 2648u);
        std::vector<unsigned char> written(6 * blockBytes, 0);
        for (const auto& block : log.blocks) {
            ASSERT_EQ(block.size(), blockBytes);
            written.insert(written.end(), block.begin(), block.end());
        }
        // Wine may play silence of its own before the first block; after it the stream is ours.
        const std::vector<unsigned char> file = readFile(path);
        size_t start = 0;
        while (start < file.size() && file[start] == 0) ++start;
        const size_t ringSilence = 6 * blockBytes;
        ASSERT_GT(file.size(), start);
        const size_t ours = file.size() - start;
        ASSERT_GE(ours, 20 * blockBytes) << "too little of the output reached the device";
        ASSERT_LE(ours, written.size() - ringSilence);
        EXPECT_EQ(memcmp(file.data() + start, written.data() + ringSilence, ours), 0)
            << "the device got other bytes than were written";
    }
    _putenv_s("ZOL_AUDIO_DRIVER", "");
}

// The list names WASAPI's endpoints, the default first, each name once; each of them opens by
// its name and plays there. Through a sound server with two sinks of one description
// (ZOL_WINE_AUDIO=server), wine gives two endpoints the same friendly name.
TEST(WindowsDriver, EveryListedDeviceOpensByItsName) {
    if (wineAudio() != "capture" && wineAudio() != "server")
        GTEST_SKIP() << "needs ZOL_WINE_AUDIO=capture or server";
    const zolDeviceList devices;
    ASSERT_GT(devices.count(), 0u);
    EXPECT_STREQ(devices.description(0), "the default output");
    std::set<std::string> names, descriptions;
    bool repeated = false;
    for (unsigned int i = 0; i < devices.count(); ++i) {
        EXPECT_TRUE(names.insert(devices.name(i)).second) << devices.name(i) << " is listed twice";
        repeated = !descriptions.insert(devices.description(i)).second || repeated;
    }
    if (wineAudio() == "server") EXPECT_TRUE(repeated) << "no two endpoints share a friendly name";
    for (unsigned int i = 0; i < devices.count(); ++i) {
        BlockLog log;
        zolWinMM driver(devices.name(i));
        ASSERT_EQ(driver.open(&stereo16, 3969, &BlockLog::callback, &log), 0)
            << devices.name(i) << ": " << driver.refusal();
        char name[128];
        driver.outputDevice(name, sizeof name);
        EXPECT_STREQ(name, devices.name(i));
        driver.resume();
        EXPECT_TRUE(log.waitFor(10)) << devices.name(i);
        EXPECT_EQ(driver.close(), 0);
    }
}

// The held thread, SuspendThread and ResumeThread on the real device.
TEST(WindowsDriver, SuspendResumeAndCloseInEveryState) {
    if (wineAudio() != "capture") GTEST_SKIP() << "needs ZOL_WINE_AUDIO=capture";
    BlockLog log;
    zolWinMM driver;
    ASSERT_EQ(driver.open(&stereo16, 3969, &BlockLog::callback, &log), 0);
    EXPECT_EQ(driver.open(&stereo16, 3969, &BlockLog::callback, &log), -2);
    Sleep(200);
    EXPECT_EQ(log.count(), 0u) << "a callback ran before resume";
    EXPECT_EQ(driver.close(), 0);

    ASSERT_EQ(driver.open(&stereo16, 3969, &BlockLog::callback, &log), 0);
    driver.resume();
    ASSERT_TRUE(log.waitFor(3));
    driver.suspend();
    driver.suspend();
    const size_t held = log.count();
    Sleep(100);
    EXPECT_EQ(log.count(), held) << "a callback ran while suspended";
    driver.resume();
    driver.resume();
    ASSERT_TRUE(log.waitFor(held + 3));
    driver.suspend();
    EXPECT_EQ(driver.close(), 0);
    EXPECT_EQ(driver.close(), -3);
}

TEST(WindowsDriver, NoDeviceRefusesToOpen) {
    if (wineAudio() != "none") GTEST_SKIP() << "needs ZOL_WINE_AUDIO=none";
    BlockLog log;
    zolWinMM driver;
    EXPECT_EQ(driver.open(&stereo16, 3969, &BlockLog::callback, &log), -1);
    // waveOut's own text follows, whatever the system's language.
    const std::string prefix = "waveOut could not open the default device: ";
    EXPECT_EQ(std::string(driver.refusal()).compare(0, prefix.size(), prefix), 0) << driver.refusal();
    EXPECT_GT(strlen(driver.refusal()), prefix.size()) << driver.refusal();
    EXPECT_EQ(driver.close(), -3);
    zolSpeaker speaker;
    EXPECT_EQ(speaker.open(22050, 16, true, 0, 4), -1);
    EXPECT_EQ(speaker.close(), 0);
}

TEST(WindowsDriver, UnknownDeviceNameIsRefused) {
    BlockLog log;
    zolWinMM driver("no such device");
    EXPECT_EQ(driver.open(&stereo16, 3969, &BlockLog::callback, &log), -1);
    EXPECT_STREQ(driver.refusal(), "no waveOut device named no such device");
}

// Resources compiled into this executable by windres.
TEST(WindowsResources, SoundAndModuleLoadFromResources) {
    zolSound sound;
    ASSERT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 1, 0), 0);
    EXPECT_EQ(sound.rate(), 22050u);
    EXPECT_EQ(sound.bits(), 16u);
    EXPECT_EQ(sound.channels(), 1u);
    EXPECT_EQ(sound.frames(), 1103u);
    zolSound adpcm;
    ASSERT_EQ(adpcm.load(static_cast<zolModuleHandle>(nullptr), 2, 0), 0);
    EXPECT_EQ(adpcm.bits(), 16u);
    EXPECT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 3, 0), -200);

    zolMusic music;
    EXPECT_EQ(music.load(static_cast<zolModuleHandle>(nullptr), 1, 0), 0);
    EXPECT_EQ(music.load(static_cast<zolModuleHandle>(nullptr), 2, 0), -200);
}

// Relative names complete against the executable's folder with backslashes.
TEST(WindowsFiles, RelativeNamesResolveAgainstTheExecutable) {
    wchar_t exe[512];
    const DWORD length = GetModuleFileNameW(nullptr, exe, 512);
    ASSERT_GT(length, 0u);
    std::wstring folder(exe, length);
    folder.erase(folder.rfind(L'\\') + 1);

    wchar_t out[512];
    EXPECT_EQ(zolUtility::fullPathName(out, L"snd\\shot.wav"), folder.size() + 12);
    EXPECT_EQ(std::wstring(out), folder + L"snd\\shot.wav");
    EXPECT_EQ(zolUtility::fullPathName(out, L"\\snd\\shot.wav"), 13u);
    EXPECT_EQ(std::wstring(out), L"\\snd\\shot.wav");
    // A drive letter roots a path as it does everywhere on desktop Windows.
    EXPECT_EQ(zolUtility::fullPathName(out, L"C:\\x.wav"), 8u);
    EXPECT_EQ(std::wstring(out), L"C:\\x.wav");

    zolSound sound;
    EXPECT_EQ(sound.load(L"pcm16_mono.wav", 0), 0);
    EXPECT_EQ(sound.frames(), 1103u);
    EXPECT_EQ(sound.load("pcm16_mono.wav", 0), 0);
    EXPECT_EQ(sound.load(L"missing.wav", 0), -200);
    const std::wstring absolute = folder + L"pcm16_mono.wav";
    EXPECT_EQ(sound.load(absolute.c_str(), 0), 0);
    EXPECT_EQ(sound.frames(), 1103u);
}

} // namespace

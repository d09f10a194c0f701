// The library on Windows (run under wine): the waveform driver on the real waveOut,
// module resources, and files named relative to the executable.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <mmdeviceapi.h>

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
    if (wineAudio() == "server") {
        EXPECT_TRUE(repeated) << "no two endpoints share a friendly name";
    }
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

// Endpoint ids in WASAPI's order, the default's first.
std::vector<std::wstring> endpointIds() {
    std::vector<std::wstring> ids;
    IMMDeviceEnumerator* enumerator = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&enumerator))))
        return ids;
    const auto add = [&](IMMDevice* endpoint) {
        LPWSTR id = nullptr;
        if (SUCCEEDED(endpoint->GetId(&id))) ids.push_back(id);
        CoTaskMemFree(id);
        endpoint->Release();
    };
    IMMDevice* chosen = nullptr;
    if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &chosen))) add(chosen);
    IMMDeviceCollection* all = nullptr;
    UINT count = 0;
    if (SUCCEEDED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &all)) &&
        SUCCEEDED(all->GetCount(&count))) {
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* endpoint = nullptr;
            if (SUCCEEDED(all->Item(i, &endpoint))) add(endpoint);
        }
    }
    if (all) all->Release();
    enumerator->Release();
    return ids;
}

// Wine's choice of default output for its PulseAudio driver, kept in its configuration while
// this lives; wine tells the running programs of each change (taking it back is one too).
struct WinesDefault {
    explicit WinesDefault(const std::wstring& id) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers\\winepulse.drv", 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return;
        set = RegSetValueExW(key, L"DefaultOutput", 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                             static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~WinesDefault() {
        if (set) RegDeleteValueW(key, L"DefaultOutput");
        if (key) RegCloseKey(key);
    }
    HKEY key = nullptr;
    bool set = false;
};

// A new default output (wine's own configuration changed, which wine reports through
// IMMNotificationClient): an output opened on the default moves there with one device event
// and plays on; one opened by name stays.
TEST(WindowsDriver, OutputOnTheDefaultFollowsANewDefault) {
    if (wineAudio() != "server") GTEST_SKIP() << "needs ZOL_WINE_AUDIO=server";
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    const std::vector<std::wstring> ids = endpointIds();
    ASSERT_GE(ids.size(), 2u);
    const zolDeviceList before;
    const std::string oldDefault = before.name(0);
    zolSound sound;
    ASSERT_EQ(sound.load(L"pcm16_mono.wav", 0), 0);
    sound.loop(true);
    zolWinMM following(nullptr, 10), named(oldDefault.c_str(), 10);
    zolSpeaker onDefault, onName;
    ASSERT_EQ(onDefault.open(&following, 22050, 16, true, 0, 4), 0) << following.refusal();
    ASSERT_EQ(onName.open(&named, 22050, 16, true, 0, 4), 0) << named.refusal();
    ASSERT_GE(onDefault.playSound(&sound, ZOL_PLAY_ANY_CHANNEL), 0);
    ASSERT_GE(onName.playSound(&sound, ZOL_PLAY_ANY_CHANNEL), 0);
    // ids[1] is WASAPI's first endpoint, the default itself where it is listed first.
    const WinesDefault chosen(ids[1] != ids[0] ? ids[1] : ids.back());
    ASSERT_TRUE(chosen.set);

    zolEvent event;
    ASSERT_TRUE(onDefault.waitEvent(event, 3000)) << "no device event";
    const zolDeviceList after;
    const std::string nowDefault = after.name(0);
    EXPECT_EQ(event.reason, ZOL_EVENT_DEVICE_CHANGED);
    EXPECT_EQ(event.channel, -1);
    EXPECT_NE(nowDefault, oldDefault) << "wine did not take the new default";
    char name[128];
    following.outputDevice(name, sizeof name);
    EXPECT_EQ(std::string(name), nowDefault) << "the output is not on the new default";
    Sleep(200);
    EXPECT_FALSE(onDefault.nextEvent(event)) << "one change, one event";
    EXPECT_EQ(onDefault.playingChannelSounds(), 1u) << "the move cost the voice";
    EXPECT_FALSE(onName.nextEvent(event)) << "an output opened by name moved";
    named.outputDevice(name, sizeof name);
    EXPECT_EQ(std::string(name), oldDefault);
    onDefault.close();
    onName.close();
    CoUninitialize();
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

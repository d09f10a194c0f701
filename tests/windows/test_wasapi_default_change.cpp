// Following the system's default output: wine never reports a change of the default, so the
// test makes the system's call itself on the device's own notification client.
#include <gtest/gtest.h>

#include <mmdeviceapi.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/windows/zolWindowsDevice.hpp"
#include "zolPlaybackCheck.hpp"
#include "zolTestSound.hpp"

namespace {

struct Watches {
    std::mutex mutex;
    std::condition_variable changed;
    IMMNotificationClient* latest = nullptr;

    static void seen(IMMNotificationClient* watch) {
        std::lock_guard<std::mutex> lock(watches.mutex);
        watches.latest = watch;
        watches.changed.notify_all();
    }
    IMMNotificationClient* take() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [this] { return latest != nullptr; });
        IMMNotificationClient* watch = latest;
        latest = nullptr;
        return watch;
    }
    static Watches watches;
};
Watches Watches::watches;

// A change of the default render endpoint for the console role moves an output opened on the
// default, with one device event, and the voice plays on to its end; the other roles, capture
// and an output opened by name stay where they are.
TEST(WasapiDevice, ADefaultChangeMovesOnlyAnOutputOnTheDefault) {
    const zolDeviceList devices;
    ASSERT_GT(devices.count(), 0u);
    const std::string named = devices.name(0);
    struct Case {
        const char* what;
        const char* device;
        EDataFlow flow;
        ERole role;
        bool moves;
    } cases[] = {
        {"the default, console role", nullptr, eRender, eConsole, true},
        {"the default, multimedia role", nullptr, eRender, eMultimedia, false},
        {"the default capture", nullptr, eCapture, eConsole, false},
        {"an endpoint opened by name", named.c_str(), eRender, eConsole, false},
    };
    zolWasapiShowWatches(&Watches::seen);
    zolTestTone tone(22050); // a second
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zolWinMM driver(c.device, 10);
        zolSpeaker speaker;
        ASSERT_EQ(speaker.open(&driver, 22050, 16, true, 0, 4), ZOL_OK) << driver.refusal();
        IMMNotificationClient* watch = Watches::watches.take();
        ASSERT_NE(watch, nullptr) << "the device registered no notification client";
        ASSERT_GE(speaker.playSound(&tone.sound, ZOL_PLAY_ANY_CHANNEL), 0);
        EXPECT_EQ(watch->OnDefaultDeviceChanged(c.flow, c.role, L"{0.0.0.00000000}.{zol-test}"), S_OK);
        zolEvent event;
        if (c.moves) {
            ASSERT_TRUE(speaker.waitEvent(event, 2000)) << "no device event";
            EXPECT_EQ(event.reason, ZOL_EVENT_DEVICE_CHANGED);
            EXPECT_EQ(event.channel, -1);
            char name[128];
            driver.outputDevice(name, sizeof name);
            EXPECT_EQ(std::string(name), named) << "the output is not on the default";
            EXPECT_FALSE(driver.onNullDevice());
        } else {
            EXPECT_FALSE(speaker.waitEvent(event, 300) && event.reason == ZOL_EVENT_DEVICE_CHANGED)
                << "the output moved";
        }
        EXPECT_TRUE(zolWaitForSoundsToEnd(speaker)) << "the voice stopped playing";
        while (speaker.nextEvent(event)) EXPECT_NE(event.reason, ZOL_EVENT_DEVICE_CHANGED) << "more than one move";
        speaker.close();
    }
    zolWasapiShowWatches(nullptr);
}

} // namespace

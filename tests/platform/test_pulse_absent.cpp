// A machine without libpulse: the server's devices are neither listed nor opened, and the
// default device still opens (on ALSA or the null device), whether a server runs or not.
#include <gtest/gtest.h>

#include <string.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/pulse/zolPulseLibrary.hpp"
#include "zol.hpp"

namespace {

// Silence, so that nothing is heard where the default device reaches a running server
// through ALSA's pulse plug-in; counts the blocks.
std::atomic<unsigned int> refills{0};
void silence(void*, unsigned char* buffer, int bytes) {
    memset(buffer, 0, static_cast<size_t>(bytes));
    refills.fetch_add(1);
}

class PulseAbsent : public testing::Test {
protected:
    static void SetUpTestSuite() { zolPulseLoadFrom("libzol-test-no-such-pulse.so.0"); }
};

TEST_F(PulseAbsent, ServerDevicesAreGoneAndTheDefaultStillPlays) {
    EXPECT_EQ(zolPulse(), nullptr);
    const zolDeviceList list;
    ASSERT_GT(list.count(), 0u);
    for (unsigned int i = 0; i < list.count(); ++i)
        EXPECT_NE(std::string(list.name(i)).compare(0, 5, "pulse"), 0) << list.name(i) << " is listed";
    EXPECT_STREQ(list.name(list.count() - 1), "null");

    const AudioSpec spec{44100, ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED, 2};
    for (const char* name : {"pulse", "pulse:a"}) {
        zolWinMM named(name);
        EXPECT_EQ(named.open(&spec, 4410, &silence, nullptr), ZOL_ERROR_INVALID) << name;
    }
    zolWinMM driver;
    ASSERT_EQ(driver.open(&spec, 4410, &silence, nullptr), ZOL_OK);
    driver.resume();
    for (int i = 0; i < 500 && refills.load() < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(refills.load(), 5u) << "the default device does not play";
    EXPECT_EQ(driver.close(), ZOL_OK);
}

} // namespace

// The WASAPI device under wine with an engine that hangs: its client is wine's, wrapped so that
// one call (the padding asked at each refill, or the reset close makes) does not return until
// the test lets it.
#include <gtest/gtest.h>

#include <audioclient.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/windows/zolWindowsDevice.hpp"
#include "zolWasapiBlocks.hpp"

namespace {

enum class Call { none, padding, reset };

struct HangControl {
    std::mutex mutex;
    std::condition_variable changed;
    Call hangIn = Call::none;
    bool hanging = false;
    bool released = false;
    bool clientFreed = false;
    unsigned int notices = 0;

    // Called by the client: stays in call while it is the hanging one.
    void hangIfAsked(Call call) {
        std::unique_lock<std::mutex> lock(mutex);
        if (hangIn != call) return;
        hangIn = Call::none;
        hanging = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        hanging = false;
    }

    template <class Ready>
    bool waitUntil(Ready ready) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), ready);
    }
};

HangControl control;

// Wine's client, every call passed on, with the hang added.
class HangingClient : public IAudioClient {
public:
    explicit HangingClient(IAudioClient* real) : real(real) {}
    virtual ~HangingClient() {
        real->Release();
        std::lock_guard<std::mutex> lock(control.mutex);
        control.clientFreed = true;
        control.changed.notify_all();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IAudioClient)) {
            *object = static_cast<IAudioClient*>(this);
            AddRef();
            return S_OK;
        }
        return real->QueryInterface(id, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME duration,
                                         REFERENCE_TIME period, const WAVEFORMATEX* format, LPCGUID session) override {
        return real->Initialize(mode, flags, duration, period, format, session);
    }
    HRESULT STDMETHODCALLTYPE GetBufferSize(UINT32* frames) override { return real->GetBufferSize(frames); }
    HRESULT STDMETHODCALLTYPE GetStreamLatency(REFERENCE_TIME* latency) override {
        return real->GetStreamLatency(latency);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentPadding(UINT32* frames) override {
        control.hangIfAsked(Call::padding);
        return real->GetCurrentPadding(frames);
    }
    HRESULT STDMETHODCALLTYPE IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format,
                                                WAVEFORMATEX** closest) override {
        return real->IsFormatSupported(mode, format, closest);
    }
    HRESULT STDMETHODCALLTYPE GetMixFormat(WAVEFORMATEX** format) override { return real->GetMixFormat(format); }
    HRESULT STDMETHODCALLTYPE GetDevicePeriod(REFERENCE_TIME* period, REFERENCE_TIME* minimum) override {
        return real->GetDevicePeriod(period, minimum);
    }
    HRESULT STDMETHODCALLTYPE Start() override { return real->Start(); }
    HRESULT STDMETHODCALLTYPE Stop() override { return real->Stop(); }
    HRESULT STDMETHODCALLTYPE Reset() override {
        control.hangIfAsked(Call::reset);
        return real->Reset();
    }
    HRESULT STDMETHODCALLTYPE SetEventHandle(HANDLE event) override { return real->SetEventHandle(event); }
    HRESULT STDMETHODCALLTYPE GetService(REFIID id, void** service) override { return real->GetService(id, service); }

private:
    IAudioClient* real;
    std::atomic<ULONG> references{1};
};

IAudioClient* wrapClient(IAudioClient* real) { return new HangingClient(real); }

void countNotice(zolWaveDevice*, unsigned int message, void*) {
    if (message != ZOL_WOM_DONE) return;
    std::lock_guard<std::mutex> lock(control.mutex);
    ++control.notices;
    control.changed.notify_all();
}

unsigned int notices() {
    std::lock_guard<std::mutex> lock(control.mutex);
    return control.notices;
}

// A device on wine's default endpoint with the hanging client, the control set back first.
zolWaveDevice* openHangingDevice(unsigned int blockBytes, char* refusal, unsigned int size) {
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.hangIn = Call::none;
        control.released = control.clientFreed = control.hanging = false;
        control.notices = 0;
    }
    const zolPcmFormat format = {2, 22050, 22050 * 4, 4, 16};
    const zolDeviceRequest request = {format, blockBytes, &countNotice, nullptr, refusal, size};
    return zolOpenWasapiDevice(nullptr, request, &wrapClient);
}

// An engine that hangs inside a call costs the host's reset and close together less than
// 500 ms; the device's thread keeps the client it is inside until the call returns, then
// frees it, and sends no notice for the blocks the host has freed meanwhile.
TEST(WasapiDevice, CloseReturnsWhileTheEngineHangs) {
    struct Case {
        const char* name;
        Call call;
    } cases[] = {{"in a refill", Call::padding}, {"in the reset of close", Call::reset}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char refusal[200] = "";
        zolWasapiBlocks blocks(441 * 4);
        zolWaveDevice* device = openHangingDevice(blocks.bytes, refusal, sizeof refusal);
        ASSERT_NE(device, nullptr) << refusal;
        blocks.writeAll(device);
        ASSERT_TRUE(control.waitUntil([] { return control.notices >= 1; })) << "the device does not play";
        {
            std::lock_guard<std::mutex> lock(control.mutex);
            control.hangIn = c.call;
        }
        if (c.call == Call::padding) {
            ASSERT_TRUE(control.waitUntil([] { return control.hanging; }));
        }

        // The driver's close on a thread of its own, so that a close that hangs fails the case.
        std::promise<unsigned int> result;
        std::future<unsigned int> closed = result.get_future();
        const auto start = std::chrono::steady_clock::now();
        std::thread closer(
            [device](std::promise<unsigned int> handedBack) {
                device->reset();
                const unsigned int count = notices();
                delete device;
                handedBack.set_value(count);
            },
            std::move(result));
        const bool returned = closed.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        const auto took = std::chrono::steady_clock::now() - start;
        {
            std::lock_guard<std::mutex> lock(control.mutex);
            EXPECT_TRUE(control.hanging);
            EXPECT_FALSE(control.clientFreed) << "freed while the thread is inside it";
            control.released = true;
            control.changed.notify_all();
        }
        closer.join();
        ASSERT_TRUE(returned) << "close waits for the engine";
        EXPECT_LT(took, std::chrono::milliseconds(500)) << "the bound close keeps whatever the engine does";
        EXPECT_EQ(closed.get(), 4u) << "every written block has its notice once reset returns";
        EXPECT_TRUE(control.waitUntil([] { return control.clientFreed; })) << "the returning thread frees the client";
        EXPECT_EQ(notices(), 4u) << "a notice after close";
    }
}

// After a reset gave up on a thread stuck in the engine, the time is kept in its place: the
// blocks written next finish at the format's pace, silently, with one move reported, and
// close still returns at once.
TEST(WasapiDevice, AfterAResetGaveUpTheRingKeepsTurning) {
    char refusal[200] = "";
    zolWasapiBlocks blocks(441 * 4); // 20 ms
    zolWaveDevice* device = openHangingDevice(blocks.bytes, refusal, sizeof refusal);
    ASSERT_NE(device, nullptr) << refusal;
    const auto writeAll = [&] { blocks.writeAll(device); };
    writeAll();
    ASSERT_TRUE(control.waitUntil([] { return control.notices >= 1; })) << "the device does not play";
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        control.hangIn = Call::padding;
    }
    ASSERT_TRUE(control.waitUntil([] { return control.hanging; }));
    device->reset();
    EXPECT_EQ(notices(), 4u);
    EXPECT_TRUE(device->silent()) << "nothing keeps the time";
    EXPECT_EQ(device->moves(), 1u);

    writeAll();
    EXPECT_TRUE(control.waitUntil([] { return control.notices >= 8; })) << "the ring stands still";
    EXPECT_EQ(device->moves(), 1u);
    writeAll();
    const auto start = std::chrono::steady_clock::now();
    device->reset();
    EXPECT_EQ(notices(), 12u) << "a second reset does not hand the blocks back";
    delete device;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    const unsigned int closedAt = notices();
    {
        std::lock_guard<std::mutex> lock(control.mutex);
        EXPECT_TRUE(control.hanging);
        control.released = true;
        control.changed.notify_all();
    }
    EXPECT_TRUE(control.waitUntil([] { return control.clientFreed; })) << "the returning thread frees the client";
    Sleep(100);
    EXPECT_EQ(notices(), closedAt) << "a notice after close";
}

} // namespace

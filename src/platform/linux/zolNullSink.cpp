#include <chrono>
#include <new>
#include <thread>

#include "platform/linux/zolWaveSink.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Plays nothing but keeps a card's time on the monotonic clock: a block starts when the one
// before it has ended, and the device gets it back when its own time is up, so the refill
// thread and the mixer run as they do on hardware.
class zolNullSink : public zolWaveSink {
public:
    explicit zolNullSink(unsigned int bytesPerSecond) : bytesPerSecond(bytesPerSecond) {}

    zolSinkResult play(const unsigned char*, unsigned int bytes, bool afterWait) override {
        const Clock::time_point now = Clock::now();
        const Clock::duration length = zolBlockDuration(bytes, bytesPerSecond);
        zolSinkResult result = zolSinkResult::played;
        if (!running) {
            running = true;
            due = now;
        } else if (afterWait && due < now) {
            // The block was not there when the one before it ended: a card would have run dry.
            result = zolSinkResult::underrun;
            due = now;
        } else if (due + length < now) {
            // This thread was kept from running for longer than a block while blocks were
            // waiting; a card's buffer would not have held out, so start from now instead of
            // catching up in a burst.
            due = now;
        }
        due += length;
        std::this_thread::sleep_until(due);
        return result;
    }

    // After a pause or a reset the next block starts a new run.
    void pause(bool) override { running = false; }
    void drop() override { running = false; }
    bool silent() const override { return true; }

private:
    unsigned int bytesPerSecond;
    bool running = false;
    Clock::time_point due{};
};

} // namespace

zolWaveSink* zolOpenNullSink(const zolPcmFormat& format) {
    return new (std::nothrow) zolNullSink(format.avgBytesPerSec);
}

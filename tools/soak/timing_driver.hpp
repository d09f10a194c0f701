// A driver that forwards to another one and times every refill: how many blocks were mixed,
// and how much later than one block after the previous one each came.
#ifndef ZOL_SOAK_TIMING_DRIVER_HPP
#define ZOL_SOAK_TIMING_DRIVER_HPP

#include <atomic>
#include <chrono>
#include <stdint.h>

#include "zol.hpp"

class TimingDriver : public zolDriver {
public:
    explicit TimingDriver(zolDriver& inner) : inner(inner), callback(nullptr), userData(nullptr), frameBytes(1), rate(1) {}

    int open(const AudioSpec* spec, unsigned int bufferFrames, AudioCallback cb, void* user) override {
        callback = cb;
        userData = user;
        frameBytes = spec->channels * ((spec->format & ZOL_FORMAT_16BIT) ? 2 : 1);
        rate = spec->rate;
        return inner.open(spec, bufferFrames, &TimingDriver::tap, this);
    }
    int close() override { return inner.close(); }
    void enterCriticalSection() override { inner.enterCriticalSection(); }
    void leaveCriticalSection() override { inner.leaveCriticalSection(); }
    void suspend() override { inner.suspend(); }
    void resume() override { inner.resume(); }

    uint64_t blocks() const { return blockCount.load(std::memory_order_relaxed); }
    // Refills that came more than one block later than one block after the previous one.
    uint64_t lateBlocks() const { return lateCount.load(std::memory_order_relaxed); }
    // The largest delay past one block between two refills, in microseconds.
    int64_t worstLatenessUs() const { return worstLateness.load(std::memory_order_relaxed) / 1000; }
    int64_t blockUs() const { return blockLength.load(std::memory_order_relaxed) / 1000; }

private:
    // On the refill thread, under the driver's lock.
    static void tap(void* self, unsigned char* buffer, int byteCount) {
        TimingDriver& driver = *static_cast<TimingDriver*>(self);
        driver.measure(byteCount);
        driver.callback(driver.userData, buffer, byteCount);
    }

    void measure(int byteCount) {
        const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch()).count();
        const int64_t block = static_cast<int64_t>(byteCount / frameBytes) * 1000000000 / rate;
        blockLength.store(block, std::memory_order_relaxed);
        if (previous != 0) {
            const int64_t lateness = now - previous - block;
            if (lateness > worstLateness.load(std::memory_order_relaxed)) worstLateness.store(lateness, std::memory_order_relaxed);
            if (lateness > block) lateCount.fetch_add(1, std::memory_order_relaxed);
        }
        previous = now;
        blockCount.fetch_add(1, std::memory_order_relaxed);
    }

    zolDriver& inner;
    AudioCallback callback;
    void* userData;
    unsigned int frameBytes;
    unsigned int rate;
    int64_t previous = 0; // refill thread only
    std::atomic<uint64_t> blockCount{0};
    std::atomic<uint64_t> lateCount{0};
    std::atomic<int64_t> worstLateness{0};
    std::atomic<int64_t> blockLength{0};
};

#endif

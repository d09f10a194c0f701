// A driver that forwards to another one and taps every mixed block: the peak of each
// output channel and the frames mixed so far, for the status line.
#ifndef ZOLPLAY_METER_DRIVER_HPP
#define ZOLPLAY_METER_DRIVER_HPP

#include <atomic>
#include <stdint.h>

#include "zol.hpp"

class MeterDriver : public zolDriver {
public:
    explicit MeterDriver(zolDriver& inner);

    int open(const AudioSpec* spec, unsigned int bufferFrames, AudioCallback callback, void* user) override;
    int close() override;
    void enterCriticalSection() override;
    void leaveCriticalSection() override;
    void suspend() override;
    void resume() override;
    unsigned int deviceMoves() const override;

    // The highest absolute sample of output channel 0 or 1 since the last call, on the
    // 16-bit scale (0..32768), and resets it.
    unsigned int takePeak(unsigned int channel);
    uint64_t framesMixed() const;

private:
    // Runs on the refill thread under the driver's lock: no allocation, no blocking.
    static void tap(void* self, unsigned char* buffer, int byteCount);
    void measure(const unsigned char* buffer, int byteCount);

    zolDriver& inner;
    AudioCallback callback;
    void* userData;
    unsigned int channels;
    bool is16Bit;
    std::atomic<unsigned int> peaks[2];
    std::atomic<uint64_t> frames;
};

#endif

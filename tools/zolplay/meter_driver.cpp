#include "meter_driver.hpp"

MeterDriver::MeterDriver(zolDriver& innerDriver)
    : inner(innerDriver), callback(nullptr), userData(nullptr), channels(2), is16Bit(true), peaks(), frames(0) {}

int MeterDriver::open(const AudioSpec* spec, unsigned int bufferFrames, AudioCallback cb, void* user) {
    // The callback cannot run before resume(), so these plain fields are set in time.
    callback = cb;
    userData = user;
    if (spec) {
        channels = spec->channels == 2 ? 2 : 1;
        is16Bit = (spec->format & ZOL_FORMAT_16BIT) != 0;
    }
    frames.store(0, std::memory_order_relaxed);
    return inner.open(spec, bufferFrames, cb ? &MeterDriver::tap : nullptr, this);
}

int MeterDriver::close() { return inner.close(); }
void MeterDriver::enterCriticalSection() { inner.enterCriticalSection(); }
void MeterDriver::leaveCriticalSection() { inner.leaveCriticalSection(); }
void MeterDriver::suspend() { inner.suspend(); }
void MeterDriver::resume() { inner.resume(); }
unsigned int MeterDriver::deviceMoves() const { return inner.deviceMoves(); }

unsigned int MeterDriver::takePeak(unsigned int channel) {
    return channel < 2 ? peaks[channel].exchange(0, std::memory_order_relaxed) : 0;
}

uint64_t MeterDriver::framesMixed() const { return frames.load(std::memory_order_relaxed); }

void MeterDriver::tap(void* self, unsigned char* buffer, int byteCount) {
    MeterDriver* meter = static_cast<MeterDriver*>(self);
    meter->callback(meter->userData, buffer, byteCount);
    meter->measure(buffer, byteCount);
}

void MeterDriver::measure(const unsigned char* buffer, int byteCount) {
    const unsigned int sampleBytes = is16Bit ? 2 : 1;
    const unsigned int samples = static_cast<unsigned int>(byteCount) / sampleBytes;
    unsigned int local[2] = {0, 0};
    for (unsigned int i = 0; i < samples; ++i) {
        int value;
        if (is16Bit) {
            value = static_cast<int16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
        } else {
            value = (buffer[i] - 128) * 256;
        }
        const unsigned int magnitude = static_cast<unsigned int>(value < 0 ? -value : value);
        unsigned int& peak = local[channels == 2 ? i & 1 : 0];
        if (magnitude > peak) peak = magnitude;
    }
    for (unsigned int c = 0; c < channels; ++c) {
        unsigned int seen = peaks[c].load(std::memory_order_relaxed);
        while (local[c] > seen && !peaks[c].compare_exchange_weak(seen, local[c], std::memory_order_relaxed)) {
        }
    }
    frames.fetch_add(samples / channels, std::memory_order_relaxed);
}

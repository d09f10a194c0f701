#include <new>

#include "platform/linux/zolPacer.hpp"
#include "platform/linux/zolWaveSink.hpp"

namespace {

// Plays nothing but takes blocks as fast as a sound card would, so the refill thread
// and the mixer run as they do on hardware.
class zolNullSink : public zolWaveSink {
public:
    explicit zolNullSink(unsigned int bytesPerSecond) : pacer(bytesPerSecond) {}
    void play(const unsigned char*, unsigned int bytes) override { pacer.wait(bytes); }
    void pause(bool) override {}
    void drop() override {}
    bool silent() const override { return true; }

private:
    zolPacer pacer;
};

} // namespace

zolWaveSink* zolOpenNullSink(const zolPcmFormat& format) {
    return new (std::nothrow) zolNullSink(format.avgBytesPerSec);
}

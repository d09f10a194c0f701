// Where the Linux wave device sends its blocks: ALSA, or a device that only keeps time.
// Every call comes from the device's own thread.
#ifndef ZOL_PLATFORM_LINUX_WAVE_SINK_HPP
#define ZOL_PLATFORM_LINUX_WAVE_SINK_HPP

#include <chrono>

#include "platform/zolWaveOut.hpp"

enum class zolSinkResult {
    played,    // the block went out in time
    underrun,  // the output had run dry (or was disturbed) before it; it was restarted and the block went out
    failed     // the output is gone for good; the block did not go out
};

class zolWaveSink {
public:
    virtual ~zolWaveSink() {}
    // Returns once the sink has taken the whole block. afterWait: the device had no block
    // to give until this one, although it was playing.
    virtual zolSinkResult play(const unsigned char* data, unsigned int bytes, bool afterWait) = 0;
    virtual void pause(bool paused) = 0;
    // Discards what the sink holds and readies it for new blocks.
    virtual void drop() = 0;
    // True for the device that only keeps time. Such a sink is not given its blocks to wait
    // on: the device keeps their time itself, in the refill thread's wait, and only tells
    // the sink when each block starts.
    virtual bool silent() const { return false; }
    virtual void starts(const unsigned char*, unsigned int, std::chrono::steady_clock::time_point) {}
};

// How long a block of bytes lasts at bytesPerSecond, on the clock the time-keeping device keeps.
inline std::chrono::steady_clock::duration zolBlockDuration(unsigned int bytes, unsigned int bytesPerSecond) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::nanoseconds(static_cast<long long>(bytes) * 1000000000LL / bytesPerSecond));
}

// The time-keeping device: takes each block at the moment a card would start it, and
// returns when its time is up.
zolWaveSink* zolOpenNullSink(const zolPcmFormat& format);
// The named ALSA PCM with a buffer of two periods of blockBytes (or what the device allows
// nearest to that), or null when it cannot be opened for the format.
zolWaveSink* zolOpenAlsaSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes);

// A sink made for a device name instead of the built-in ones, for tests and measurements;
// null refuses the open.
typedef zolWaveSink* (*zolWaveSinkFactory)(void* context, const zolPcmFormat& format, unsigned int blockBytes);
// Devices opened by name from now on use factory; a null factory removes the name. Up to
// four names; false when no place is left.
bool zolWaveSinkRegister(const char* name, zolWaveSinkFactory factory, void* context);

#endif

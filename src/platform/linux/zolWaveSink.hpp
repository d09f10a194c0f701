// Where the Linux wave device sends its blocks: ALSA, or a device that only keeps time.
// Every call comes from the device's own thread.
#ifndef ZOL_PLATFORM_LINUX_WAVE_SINK_HPP
#define ZOL_PLATFORM_LINUX_WAVE_SINK_HPP

#include "platform/zolWaveOut.hpp"

class zolWaveSink {
public:
    virtual ~zolWaveSink() {}
    // Returns once the sink has taken the whole block.
    virtual void play(const unsigned char* data, unsigned int bytes) = 0;
    virtual void pause(bool paused) = 0;
    // Discards what the sink holds and readies it for new blocks.
    virtual void drop() = 0;
    // True for the device that only keeps time.
    virtual bool silent() const { return false; }
};

// The time-keeping device: takes each block after the time it lasts at the format's rate.
zolWaveSink* zolOpenNullSink(const zolPcmFormat& format);
// The named ALSA PCM, or null when it cannot be opened for the format.
zolWaveSink* zolOpenAlsaSink(const char* name, const zolPcmFormat& format);

#endif

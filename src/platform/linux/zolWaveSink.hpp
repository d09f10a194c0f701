// Where the sink device sends its blocks: a sink that takes each block as a card does,
// returning once it holds it. Every call comes from the sink device's own thread.
#ifndef ZOL_PLATFORM_LINUX_WAVE_SINK_HPP
#define ZOL_PLATFORM_LINUX_WAVE_SINK_HPP

#include "platform/linux/zolWaveDevice.hpp"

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
    // How often the output moved to another device of its own accord (a server that moves
    // the stream); counted on any thread.
    virtual unsigned int moves() const { return 0; }
    // The device's name as zol names it, cut to size bytes; "" when it has none.
    virtual void name(char* out, unsigned int size) const {
        if (size > 0) *out = '\0';
    }
};

// The named ALSA PCM with a buffer of two periods of blockBytes (or what the device allows
// nearest to that), or null when it cannot be opened for the format (the request's refusal
// says why).
zolWaveSink* zolOpenAlsaSink(const char* name, const zolDeviceRequest& request);

#endif

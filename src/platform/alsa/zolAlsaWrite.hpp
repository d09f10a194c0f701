// How the ALSA sink writes one block and gets over the faults of its device, apart from
// ALSA itself so that the recovery can be driven through a scripted device.
#ifndef ZOL_PLATFORM_ALSA_WRITE_HPP
#define ZOL_PLATFORM_ALSA_WRITE_HPP

#include "platform/linux/zolWaveSink.hpp"

// The PCM calls a block's writing makes, with ALSA's results: frames written or a negative
// errno (snd_pcm_writei on a non-blocking PCM: -EAGAIN while it has no room), 0 or a negative
// errno (snd_pcm_recover); wait sleeps until the device has room, with a time limit: true
// when it may have, false when the time is up or the device cannot be waited on.
class zolPcmPort {
public:
    virtual ~zolPcmPort() {}
    virtual long write(const unsigned char* frames, unsigned long count) = 0;
    virtual int recover(int error) = 0;
    virtual bool wait() = 0;
};

// Writes every frame of the block, in order. An underrun or a suspend of the device is
// recovered and the rest of the block written (underrun); an error the device cannot get
// over (unplugged, one that keeps coming, or a device that takes nothing for a whole wait)
// ends the block (failed).
zolSinkResult zolAlsaWriteBlock(zolPcmPort& port, const unsigned char* data, unsigned int bytes,
                                unsigned int frameBytes);

#endif

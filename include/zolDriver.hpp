// The seam between the speaker that mixes and whatever plays the samples.
#ifndef ZOL_DRIVER_HPP
#define ZOL_DRIVER_HPP

#include "zolConstants.h"
#include "zolExport.h"

struct AudioSpec {
    unsigned int rate;     // sample frames per second; 0 is invalid
    unsigned int format;   // ZOL_FORMAT_* bits
    unsigned int channels; // 1 or 2, interleaved left first
};

// Fills the whole block with frames of the opened format.
typedef void (*AudioCallback)(void* user, unsigned char* buffer, int byteCount);

class ZOL_API zolDriver {
public:
    zolDriver();
    virtual ~zolDriver();

    // 0, -1 (invalid spec or callback, device refused), -2 (open), -4 (no thread), -10 (no memory).
    // On success the driver is open and suspended: no callback before resume().
    virtual int open(const AudioSpec* spec, unsigned int bufferFrames, AudioCallback callback, void* user) = 0;
    // 0, or -3 when not open. No callback runs once it returns.
    virtual int close() = 0;
    // The one lock of the system; held by the driver around every callback. Not recursive.
    virtual void enterCriticalSection() = 0;
    virtual void leaveCriticalSection() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // How often the output moved to another device since open, read by the mixer under the
    // lock (each change is a ZOL_EVENT_DEVICE_CHANGED event); a driver that forwards to
    // another forwards this too. 0 for a driver that never moves.
    virtual unsigned int deviceMoves() const;

    zolDriver(const zolDriver&) = delete;
    zolDriver& operator=(const zolDriver&) = delete;
};

#endif

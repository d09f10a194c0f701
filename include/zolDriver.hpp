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

    zolDriver(const zolDriver&) = delete;
    zolDriver& operator=(const zolDriver&) = delete;
};

#endif

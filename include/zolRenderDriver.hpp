// A driver with no thread and no device: the host pulls the mix with render(),
// from its own audio callback or offline as fast as the CPU allows.
#ifndef ZOL_RENDER_DRIVER_HPP
#define ZOL_RENDER_DRIVER_HPP

#include "zolDriver.hpp"

class zolLock;

class ZOL_API zolRenderDriver : public zolDriver {
public:
    zolRenderDriver();
    ~zolRenderDriver() override;

    // Validates like every driver (0, -1, -2; -10 when its lock could not be made) and starts
    // suspended; bufferFrames is not used.
    int open(const AudioSpec* spec, unsigned int bufferFrames, AudioCallback callback, void* user) override;
    int close() override;
    void enterCriticalSection() override;
    void leaveCriticalSection() override;
    void suspend() override;
    void resume() override;

    // -3 when not open, -1 when bytes is negative or not a multiple of 8 (buffer untouched);
    // 1 with the format's silence while suspended; 0 after one callback over the whole buffer.
    int render(unsigned char* buffer, int bytes);

private:
    zolLock* lock;
    AudioSpec spec;
    AudioCallback callback;
    void* userData;
    bool opened;
    bool suspended;
};

#endif

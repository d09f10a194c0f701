// A bus's echo: a stereo delay line whose output, through a one-pole low-pass (the damping),
// is fed back into it. Fixed point: samples at the mixer's sum scale, coefficients Q15.
#ifndef ZOL_ECHO_HPP
#define ZOL_ECHO_HPP

#include <stdint.h>

// What the host sets, as the mixer reads it for one sub-block.
struct zolEchoParams {
    unsigned int delayFrames; // 1 .. the line's capacity
    int32_t feedback;         // Q15, below 1
    int32_t damping;          // Q15: 0 keeps the highs, 32768 would keep only DC
};

class zolEcho {
public:
    zolEcho() = default;
    ~zolEcho();
    zolEcho(const zolEcho&) = delete;
    zolEcho& operator=(const zolEcho&) = delete;

    // The longest delay, in seconds (in frames at most zolEffectRateLimit x this); the line is
    // made at open for it.
    static constexpr unsigned int maxDelaySeconds = 1;

    bool allocate(unsigned int outputRate);
    void clear();
    // frames of input into the line and as much output (right unused for mono); returns a
    // value below a power of two only when every value it wrote into the line or put out was
    // below it in magnitude.
    int32_t process(const zolEchoParams& p, bool stereo, const int32_t* inLeft, const int32_t* inRight,
                    int32_t* outLeft, int32_t* outRight, unsigned int frames);
    unsigned int capacity() const { return frames; }

private:
    int32_t* line = nullptr; // interleaved left, right
    unsigned int frames = 0;
    unsigned int at = 0;     // the frame written next
    int32_t low[2] = {0, 0}; // the damping filters' state
};

#endif

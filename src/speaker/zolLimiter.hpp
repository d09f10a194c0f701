// The master limiter: a look-ahead peak limiter on the mixed sums, so that no stored sample
// needs the output's clamp. Each frame's gain is at most what the loudest sample of every
// frame in the look-ahead window allows (a sliding minimum), recovers towards 1 with a
// one-pole release, and is smoothed by a moving average over the window: the average of
// gains that each allow the delayed frame can never exceed what that frame allows, so the
// guarantee holds exactly in integers while attack is a linear ramp over the window. The
// output is delayed by the window less one frame. Gains Q30.
#ifndef ZOL_LIMITER_HPP
#define ZOL_LIMITER_HPP

#include <stdint.h>

class zolLimiter {
public:
    zolLimiter() = default;
    ~zolLimiter();
    zolLimiter(const zolLimiter&) = delete;
    zolLimiter& operator=(const zolLimiter&) = delete;

    // The release's time constant.
    static constexpr unsigned int releaseMs = 50;

    // The window: the largest power of two of frames, up to 256, that lags by at most 2 ms
    // (1 frame, no look-ahead, below 1 kHz).
    static unsigned int windowFrames(unsigned int outputRate);

    bool allocate(unsigned int outputRate);
    void release();
    // Back to unit gain with an empty delay line.
    void reset();
    // Limits frames of sums from inLeft/inRight into outLeft/outRight (which may be the same
    // arrays for 32-bit sums) so that no magnitude exceeds ceiling; right unused for mono.
    template <class Sum>
    void process(const Sum* inLeft, const Sum* inRight, int32_t* outLeft, int32_t* outRight, unsigned int frames,
                 bool stereo, int32_t ceiling);
    // True while the delay line may hold a sample that is not 0.
    bool holding() const { return quietFrames < window; }
    // The frames the output lags its input.
    unsigned int latency() const { return window - 1; }

private:
    int32_t* delayed = nullptr; // window frames, left then right
    uint32_t* allowed = nullptr; // each frame's own largest gain
    uint32_t* smoothed = nullptr; // the released gains being averaged
    unsigned int window = 0;
    unsigned int shift = 0; // log2(window)
    unsigned int at = 0;
    unsigned int belowUnit = 0; // frames of the window whose allowed gain is below 1
    unsigned int quietFrames = 0;
    uint32_t gain = 0;
    uint64_t smoothedSum = 0;
    uint32_t releaseStep = 0; // Q30 share of the way to 1 per frame
};

#endif

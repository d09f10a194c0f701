// A bus's reverb, of the Freeverb type (Schroeder and Moorer's design as Jezar tuned it): per
// side eight damped comb filters in parallel, then four allpass filters in series; the right
// side's lines are 23 frames (at 44.1 kHz) longer, which decorrelates the two. Unlike
// Freeverb's one room size, each comb's feedback comes from the decay time, so that every comb
// loses 60 dB in the same time (the RT60) whatever its length; the damping low-pass in each
// comb's loop shortens the decay of the highs only. Fixed point, samples at the mixer's sum
// scale, coefficients Q15.
#ifndef ZOL_REVERB_HPP
#define ZOL_REVERB_HPP

#include <stdint.h>

constexpr unsigned int zolReverbCombs = 8;
constexpr unsigned int zolReverbAllpasses = 4;

// What the host sets, as the mixer reads it for one sub-block.
struct zolReverbParams {
    int32_t combFeedback[2][zolReverbCombs]; // Q15, by side
    int32_t damping;                         // Q15, Freeverb's damping x 0.4
};

class zolReverb {
public:
    zolReverb() = default;
    ~zolReverb();
    zolReverb(const zolReverb&) = delete;
    zolReverb& operator=(const zolReverb&) = delete;

    // The shortest and longest decay times accepted, in seconds.
    static constexpr float minDecaySeconds = 0.1f;
    static constexpr float maxDecaySeconds = 30.0f;

    // The lines' lengths at a rate, in frames.
    static unsigned int combLength(unsigned int side, unsigned int comb, unsigned int outputRate);
    static unsigned int allpassLength(unsigned int side, unsigned int allpass, unsigned int outputRate);
    // The parameters for a decay time (RT60, seconds) and a damping of 0..1.
    static zolReverbParams tune(float decaySeconds, float damping, unsigned int outputRate);

    bool allocate(unsigned int outputRate);
    void clear();
    // frames of input (the two sides summed) into the lines, and as much output (right unused
    // for mono); returns a value below a power of two only when every value it wrote into a
    // comb or put out was below it in magnitude.
    int32_t process(const zolReverbParams& p, bool stereo, const int32_t* inLeft, const int32_t* inRight,
                    int32_t* outLeft, int32_t* outRight, unsigned int frames);
    // Frames after which a line no longer holds what was written before them.
    unsigned int tailFrames() const { return longest; }

private:
    struct Line {
        int32_t* data;
        unsigned int length;
        unsigned int at;
        int32_t low; // a comb's loop state: its feedback after the damping low-pass
    };
    int32_t* storage = nullptr;
    Line combs[2][zolReverbCombs] = {};
    Line allpasses[2][zolReverbAllpasses] = {};
    unsigned int longest = 0;
};

#endif

#include "speaker/zolLimiter.hpp"

#include <math.h>
#include <new>

namespace {
constexpr uint32_t unit = 1u << 30;

template <class Sum>
int32_t narrowed(Sum v) {
    return v > INT32_MAX ? INT32_MAX : (v < -INT32_MAX ? -INT32_MAX : static_cast<int32_t>(v));
}

uint32_t magnitude(int32_t v) { return v < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(v)) : static_cast<uint32_t>(v); }

// x times a gain, rounded towards 0 so that the magnitude never grows.
int32_t scaled(int32_t x, uint32_t gain) {
    const int64_t m = (static_cast<int64_t>(magnitude(x)) * gain) >> 30;
    return static_cast<int32_t>(x < 0 ? -m : m);
}
} // namespace

zolLimiter::~zolLimiter() { release(); }

unsigned int zolLimiter::windowFrames(unsigned int outputRate) {
    // At most 256 frames (past 128 kHz less than 2 ms): a loud stretch costs a scan of the
    // window each frame.
    unsigned int frames = 1;
    while (frames < 256 && 2ull * frames * 1000 <= 2ull * outputRate) frames *= 2;
    return frames;
}

bool zolLimiter::allocate(unsigned int outputRate) {
    release();
    window = windowFrames(outputRate);
    shift = 0;
    while ((1u << shift) < window) ++shift;
    delayed = new (std::nothrow) int32_t[2 * window];
    allowed = new (std::nothrow) uint32_t[window];
    smoothed = new (std::nothrow) uint32_t[window];
    releaseStep = static_cast<uint32_t>(lround((1.0 - exp(-1000.0 / (releaseMs * static_cast<double>(outputRate)))) * unit));
    if (!delayed || !allowed || !smoothed) return false;
    reset();
    return true;
}

void zolLimiter::release() {
    delete[] delayed;
    delayed = nullptr;
    delete[] allowed;
    allowed = nullptr;
    delete[] smoothed;
    smoothed = nullptr;
}

void zolLimiter::reset() {
    for (unsigned int i = 0; i < window; ++i) {
        delayed[2 * i] = delayed[2 * i + 1] = 0;
        allowed[i] = smoothed[i] = unit;
    }
    at = 0;
    belowUnit = 0;
    quietFrames = window;
    gain = unit;
    smoothedSum = static_cast<uint64_t>(window) * unit;
}

template <class Sum>
void zolLimiter::process(const Sum* inLeft, const Sum* inRight, int32_t* outLeft, int32_t* outRight,
                         unsigned int frames, bool stereo, int32_t ceiling) {
    const unsigned int mask = window - 1;
    for (unsigned int i = 0; i < frames; ++i) {
        const int32_t left = narrowed(inLeft[i]);
        const int32_t right = stereo ? narrowed(inRight[i]) : 0;
        const uint32_t peak = magnitude(left) > magnitude(right) ? magnitude(left) : magnitude(right);
        quietFrames = peak ? 0 : (quietFrames < window ? quietFrames + 1 : window);
        const uint32_t own = peak <= static_cast<uint32_t>(ceiling)
                                 ? unit
                                 : static_cast<uint32_t>((static_cast<uint64_t>(ceiling) << 30) / peak);
        belowUnit += (own < unit ? 1 : 0) - (allowed[at] < unit ? 1 : 0);
        allowed[at] = own;
        delayed[2 * at] = left;
        delayed[2 * at + 1] = right;
        // The least gain any frame of the window allows; 1 without a scan when none is loud.
        uint32_t least = unit;
        if (belowUnit)
            for (unsigned int k = 0; k < window; ++k) least = allowed[k] < least ? allowed[k] : least;
        const uint32_t released = gain + static_cast<uint32_t>((static_cast<uint64_t>(unit - gain) * releaseStep) >> 30);
        gain = released < least ? released : least;
        smoothedSum += gain;
        smoothedSum -= smoothed[at];
        smoothed[at] = gain;
        const uint32_t applied = static_cast<uint32_t>(smoothedSum >> shift);
        // The oldest frame of the window, the one every averaged gain allowed for.
        at = (at + 1) & mask;
        outLeft[i] = scaled(delayed[2 * at], applied);
        if (stereo) outRight[i] = scaled(delayed[2 * at + 1], applied);
    }
}

template void zolLimiter::process<int32_t>(const int32_t*, const int32_t*, int32_t*, int32_t*, unsigned int, bool,
                                           int32_t);
template void zolLimiter::process<int64_t>(const int64_t*, const int64_t*, int32_t*, int32_t*, unsigned int, bool,
                                           int32_t);

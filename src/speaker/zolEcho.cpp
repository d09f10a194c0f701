#include "speaker/zolEcho.hpp"

#include <new>
#include <string.h>

#include "speaker/zolEffectMath.hpp"

zolEcho::~zolEcho() { delete[] line; }

bool zolEcho::allocate(unsigned int outputRate) {
    delete[] line;
    frames = (outputRate < zolEffectRateLimit ? outputRate : zolEffectRateLimit) * maxDelaySeconds + 1;
    line = new (std::nothrow) int32_t[2 * static_cast<size_t>(frames)]();
    at = 0;
    low[0] = low[1] = 0;
    if (!line) frames = 0;
    return line != nullptr;
}

void zolEcho::clear() {
    if (line) memset(line, 0, 2 * static_cast<size_t>(frames) * sizeof(int32_t));
    at = 0;
    low[0] = low[1] = 0;
}

int32_t zolEcho::process(const zolEchoParams& p, bool stereo, const int32_t* inLeft, const int32_t* inRight,
                         int32_t* outLeft, int32_t* outRight, unsigned int count) {
    const unsigned int sides = stereo ? 2 : 1;
    const unsigned int delay = p.delayFrames < frames ? p.delayFrames : frames - 1;
    unsigned int from = at >= delay ? at - delay : at + frames - delay;
    int32_t peak = 0;
    for (unsigned int i = 0; i < count; ++i) {
        for (unsigned int side = 0; side < sides; ++side) {
            const int32_t delayed = line[2 * from + side];
            low[side] = zolOnePole(delayed, low[side], p.damping);
            const int32_t in = side ? inRight[i] : inLeft[i];
            const int32_t written = zolSaturateLine(static_cast<int64_t>(in) + zolQ15(low[side], p.feedback));
            line[2 * at + side] = written;
            (side ? outRight : outLeft)[i] = delayed;
            peak = zolPeakOf(peak, written);
            peak = zolPeakOf(peak, delayed);
        }
        if (++at == frames) at = 0;
        if (++from == frames) from = 0;
    }
    return peak;
}

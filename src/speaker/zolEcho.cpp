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
    // Locals, which the writes into the line cannot alias.
    int32_t* const ring = line;
    const unsigned int size = frames;
    unsigned int to = at;
    unsigned int from = to >= delay ? to - delay : to + size - delay;
    int32_t state[2] = {low[0], low[1]};
    int32_t magnitude = 0;
    for (unsigned int i = 0; i < count; ++i) {
        for (unsigned int side = 0; side < sides; ++side) {
            const int32_t delayed = ring[2 * from + side];
            state[side] = zolOnePole(delayed, state[side], p.damping);
            const int32_t in = side ? inRight[i] : inLeft[i];
            const int32_t written = zolSaturateLine(static_cast<int64_t>(in) + zolQ15(state[side], p.feedback));
            ring[2 * to + side] = written;
            (side ? outRight : outLeft)[i] = delayed;
            magnitude |= (written ^ (written >> 31)) | (delayed ^ (delayed >> 31));
        }
        to = to + 1 == size ? 0 : to + 1;
        from = from + 1 == size ? 0 : from + 1;
    }
    at = to;
    low[0] = state[0];
    low[1] = state[1];
    return magnitude;
}

#include "speaker/zolReverb.hpp"

#include <math.h>
#include <new>
#include <string.h>

#include "speaker/zolEffectMath.hpp"

namespace {
// Jezar's line lengths at 44.1 kHz and the right side's spread.
constexpr unsigned int combTuning[zolReverbCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr unsigned int allpassTuning[zolReverbAllpasses] = {556, 441, 341, 225};
constexpr unsigned int stereoSpread = 23;
constexpr unsigned int tuningRate = 44100;
// Freeverb's input gain, 0.015 (the eight combs add up), and its damping scale, 0.4.
constexpr int32_t inputGain = 492;
constexpr float dampingScale = 0.4f;

unsigned int scaled(unsigned int frames, unsigned int outputRate) {
    const unsigned int rate = outputRate < zolEffectRateLimit ? outputRate : zolEffectRateLimit;
    const unsigned long long length = static_cast<unsigned long long>(frames) * rate / tuningRate;
    return length > 0 ? static_cast<unsigned int>(length) : 1;
}
} // namespace

zolReverb::~zolReverb() { delete[] storage; }

unsigned int zolReverb::combLength(unsigned int side, unsigned int comb, unsigned int outputRate) {
    return scaled(combTuning[comb] + side * stereoSpread, outputRate);
}

unsigned int zolReverb::allpassLength(unsigned int side, unsigned int allpass, unsigned int outputRate) {
    return scaled(allpassTuning[allpass] + side * stereoSpread, outputRate);
}

zolReverbParams zolReverb::tune(float decaySeconds, float damping, unsigned int outputRate) {
    zolReverbParams p;
    for (unsigned int side = 0; side < 2; ++side) {
        for (unsigned int c = 0; c < zolReverbCombs; ++c) {
            // A loop of d frames at gain g loses 60 dB after 3 / -log10(g) trips.
            const double trips = static_cast<double>(decaySeconds) * outputRate / combLength(side, c, outputRate);
            p.combFeedback[side][c] = static_cast<int32_t>(lround(pow(10.0, -3.0 / trips) * 32768.0));
        }
    }
    p.damping = static_cast<int32_t>(lroundf(damping * dampingScale * 32768.0f));
    return p;
}

bool zolReverb::allocate(unsigned int outputRate) {
    delete[] storage;
    storage = nullptr;
    size_t total = 0;
    for (unsigned int side = 0; side < 2; ++side) {
        for (unsigned int c = 0; c < zolReverbCombs; ++c) total += combLength(side, c, outputRate);
        for (unsigned int a = 0; a < zolReverbAllpasses; ++a) total += allpassLength(side, a, outputRate);
    }
    storage = new (std::nothrow) int32_t[total]();
    if (!storage) return false;
    int32_t* next = storage;
    longest = 0;
    for (unsigned int side = 0; side < 2; ++side) {
        unsigned int allpassTotal = 0;
        for (unsigned int a = 0; a < zolReverbAllpasses; ++a) {
            allpasses[side][a] = Line{next, allpassLength(side, a, outputRate), 0, 0};
            next += allpasses[side][a].length;
            allpassTotal += allpasses[side][a].length;
        }
        for (unsigned int c = 0; c < zolReverbCombs; ++c) {
            combs[side][c] = Line{next, combLength(side, c, outputRate), 0, 0};
            next += combs[side][c].length;
            if (combs[side][c].length + allpassTotal > longest) longest = combs[side][c].length + allpassTotal;
        }
    }
    return true;
}

void zolReverb::clear() {
    for (unsigned int side = 0; side < 2; ++side) {
        for (Line& line : combs[side]) {
            memset(line.data, 0, line.length * sizeof(int32_t));
            line.at = 0;
            line.low = 0;
        }
        for (Line& line : allpasses[side]) {
            memset(line.data, 0, line.length * sizeof(int32_t));
            line.at = 0;
        }
    }
}

int32_t zolReverb::process(const zolReverbParams& p, bool stereo, const int32_t* inLeft, const int32_t* inRight,
                           int32_t* outLeft, int32_t* outRight, unsigned int frames) {
    // Each comb's loop as y = (delayed x A + y x damping) >> 15 with A = feedback x (1 -
    // damping): the damping low-pass and the feedback gain in two products. The lines' cursors
    // and states are copied into locals, which the writes into the lines cannot alias, so the
    // loop keeps them in registers. magnitude ORs every value written or put out: below
    // quietLevel only when each of them is.
    int32_t magnitude = 0;
    const int64_t damping = p.damping;
    for (unsigned int side = 0; side < (stereo ? 2u : 1u); ++side) {
        int32_t* const out = side ? outRight : outLeft;
        int32_t* data[zolReverbCombs];
        unsigned int at[zolReverbCombs], length[zolReverbCombs];
        int64_t state[zolReverbCombs], gain[zolReverbCombs];
        for (unsigned int c = 0; c < zolReverbCombs; ++c) {
            const Line& comb = combs[side][c];
            data[c] = comb.data;
            at[c] = comb.at;
            length[c] = comb.length;
            state[c] = comb.low;
            gain[c] = (static_cast<int64_t>(p.combFeedback[side][c]) * (32768 - damping)) >> 15;
        }
        int32_t* passData[zolReverbAllpasses];
        unsigned int passAt[zolReverbAllpasses], passLength[zolReverbAllpasses];
        for (unsigned int a = 0; a < zolReverbAllpasses; ++a) {
            passData[a] = allpasses[side][a].data;
            passAt[a] = allpasses[side][a].at;
            passLength[a] = allpasses[side][a].length;
        }
        for (unsigned int i = 0; i < frames; ++i) {
            const int64_t both = stereo ? static_cast<int64_t>(inLeft[i]) + inRight[i] : 2 * static_cast<int64_t>(inLeft[i]);
            const int64_t in = (both * inputGain) >> 15;
            int64_t sum = 0;
            for (unsigned int c = 0; c < zolReverbCombs; ++c) {
                const int32_t delayed = data[c][at[c]];
                state[c] = (delayed * gain[c] + state[c] * damping) >> 15;
                const int32_t written = zolSaturateLine(in + state[c]);
                data[c][at[c]] = written;
                at[c] = at[c] + 1 == length[c] ? 0 : at[c] + 1;
                magnitude |= written ^ (written >> 31);
                sum += delayed;
            }
            int32_t v = zolSaturateLine(sum);
            for (unsigned int a = 0; a < zolReverbAllpasses; ++a) {
                const int32_t delayed = passData[a][passAt[a]];
                passData[a][passAt[a]] = zolSaturateLine(static_cast<int64_t>(v) + (delayed >> 1));
                passAt[a] = passAt[a] + 1 == passLength[a] ? 0 : passAt[a] + 1;
                v = zolSaturateLine(static_cast<int64_t>(delayed) - v);
            }
            out[i] = v;
            magnitude |= v ^ (v >> 31);
        }
        for (unsigned int c = 0; c < zolReverbCombs; ++c) {
            combs[side][c].at = at[c];
            combs[side][c].low = static_cast<int32_t>(state[c]);
        }
        for (unsigned int a = 0; a < zolReverbAllpasses; ++a) allpasses[side][a].at = passAt[a];
    }
    return magnitude;
}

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
    const unsigned int sides = stereo ? 2 : 1;
    int32_t peak = 0;
    for (unsigned int side = 0; side < sides; ++side) {
        int32_t* const out = side ? outRight : outLeft;
        for (unsigned int i = 0; i < frames; ++i) {
            const int64_t both = stereo ? static_cast<int64_t>(inLeft[i]) + inRight[i] : 2 * static_cast<int64_t>(inLeft[i]);
            const int32_t in = static_cast<int32_t>((both * inputGain) >> 15);
            int64_t sum = 0;
            for (unsigned int c = 0; c < zolReverbCombs; ++c) {
                Line& comb = combs[side][c];
                const int32_t delayed = comb.data[comb.at];
                comb.low = zolOnePole(delayed, comb.low, p.damping);
                const int32_t written = zolSaturateLine(in + zolQ15(comb.low, p.combFeedback[side][c]));
                comb.data[comb.at] = written;
                if (++comb.at == comb.length) comb.at = 0;
                peak = zolPeakOf(peak, written);
                sum += delayed;
            }
            int32_t v = zolSaturateLine(sum);
            for (Line& allpass : allpasses[side]) {
                const int32_t delayed = allpass.data[allpass.at];
                allpass.data[allpass.at] = zolSaturateLine(static_cast<int64_t>(v) + (delayed >> 1));
                if (++allpass.at == allpass.length) allpass.at = 0;
                v = zolSaturateLine(static_cast<int64_t>(delayed) - v);
            }
            out[i] = v;
            peak = zolPeakOf(peak, v);
        }
    }
    return peak;
}

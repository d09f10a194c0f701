// The frequency of a tone in interleaved stereo frames, from the rising zero crossings of the
// sum of its two sides (placed between frames by linear interpolation), from frame first on.
#ifndef ZOL_PITCH_METER_HPP
#define ZOL_PITCH_METER_HPP

#include <stddef.h>

#include <vector>

// 0 when fewer than two crossings are found.
template <class Sample>
double zolMeasureFrequency(const std::vector<Sample>& frames, size_t first, double rate) {
    double firstCrossing = -1, lastCrossing = -1;
    unsigned int crossings = 0;
    for (size_t i = first; 2 * i + 3 < frames.size(); ++i) {
        const double a = static_cast<double>(frames[2 * i]) + frames[2 * i + 1];
        const double b = static_cast<double>(frames[2 * i + 2]) + frames[2 * i + 3];
        if (a < 0 && b >= 0) {
            const double at = static_cast<double>(i) + (-a) / (b - a);
            if (firstCrossing < 0) firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) / (lastCrossing - firstCrossing) * rate;
}

#endif

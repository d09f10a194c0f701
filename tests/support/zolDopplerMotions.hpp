// Motions for doppler tests: a voice at x = -10 and the listener at the origin, each moving
// along x, and OpenAL's formula for the pitch they give, f' / f = (c - k vl) / (c - k vs), with
// vl and vs the speeds along the line from voice to listener (here +x: the x velocities), each
// held below c / k; k 0 gives 1.
#ifndef ZOL_DOPPLER_MOTIONS_HPP
#define ZOL_DOPPLER_MOTIONS_HPP

#include <algorithm>
#include <vector>

struct zolDopplerMotion {
    const char* name;
    float voice, listener, factor, speed;
};

inline const std::vector<zolDopplerMotion>& zolDopplerMotions() {
    static const std::vector<zolDopplerMotion> motions = {
        {"still", 0, 0, 1, 343.3f},
        {"voice approaching", 40, 0, 1, 343.3f},
        {"voice leaving", -60, 0, 1, 343.3f},
        {"listener leaving", 0, 50, 1, 343.3f},
        {"listener approaching", 0, -30, 1, 343.3f},
        {"both, factor 2", 25, -20, 2, 343.3f},
        {"slow sound", 10, 5, 1, 120},
        {"voice near the speed of sound", 300, 0, 1, 343.3f},
        {"listener leaving fast, half factor", 0, 400, 0.5f, 343.3f},
        // Held at c / k the listener outruns the sound: the voice stands still.
        {"listener past the speed of sound over the factor", 0, 300, 2, 343.3f},
        {"doppler off", 80, 30, 0, 343.3f},
    };
    return motions;
}

inline double zolDopplerFormula(const zolDopplerMotion& m) {
    if (!(m.factor > 0)) return 1.0;
    const double limit = m.speed / m.factor;
    const double vl = std::min<double>(m.listener, limit), vs = std::min<double>(m.voice, limit);
    return (m.speed - m.factor * vl) / (m.speed - m.factor * vs);
}

#endif

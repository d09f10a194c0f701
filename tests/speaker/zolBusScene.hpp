// A speaker on the render driver for the bus and limiter tests, with mono 16-bit sounds made
// from sample vectors, and the decay measure of an impulse response.
#ifndef ZOL_BUS_SCENE_HPP
#define ZOL_BUS_SCENE_HPP

#include <math.h>
#include <stdint.h>

#include <deque>
#include <vector>

#include "zolTestAccess.hpp"

struct zolBusScene {
    // The sounds outlive the speaker, the driver outlives the speaker.
    std::deque<std::vector<int16_t>> data;
    std::deque<zolSound> sounds;
    zolRenderDriver driver;
    zolSpeaker speaker;
    bool stereo;

    zolBusScene(unsigned int buses, unsigned int rate, bool stereoOut = true, unsigned int soundChannels = 16)
        : stereo(stereoOut) {
        speaker.buses(buses);
        open = speaker.open(&driver, rate, 16, stereoOut, 1, soundChannels);
    }

    zolSound& sound(const std::vector<int16_t>& samples, unsigned int rate) {
        data.push_back(samples);
        sounds.emplace_back();
        zolTestAccess::setPcm(sounds.back(), reinterpret_cast<unsigned char*>(data.back().data()),
                              static_cast<unsigned int>(samples.size()), false, false, rate);
        return sounds.back();
    }
    // Starts a sound; its channel.
    zolChannel* play(zolSound& s, bool looping = false, unsigned int pan = 128) {
        s.loop(looping);
        s.pan(pan);
        const int index = speaker.playSound(&s, ZOL_PLAY_ANY_CHANNEL);
        return index >= 0 ? speaker.channel(index) : nullptr;
    }
    // frames of output, interleaved for stereo.
    std::vector<int16_t> render(unsigned int frames) {
        const unsigned int sides = stereo ? 2 : 1;
        std::vector<int16_t> out(static_cast<size_t>(frames) * sides);
        // The render driver takes whole multiples of 8 bytes.
        EXPECT_EQ(0, driver.render(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size() * 2)));
        return out;
    }

    int open = -1;
};

// Each frame's energy, all sides summed; below a cutoff in Hz when cutoff is not 0 (a
// second-order Butterworth low-pass, the cookbook's form, run over each side).
inline std::vector<double> zolFrameEnergy(const std::vector<int16_t>& response, unsigned int sides, unsigned int rate,
                                          double cutoff = 0) {
    const size_t frames = response.size() / sides;
    std::vector<double> energy(frames, 0.0);
    const double w = 2.0 * 3.14159265358979323846 * cutoff / rate;
    const double alpha = sin(w) / (2.0 * sqrt(0.5));
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - cos(w)) / 2.0 / a0, b1 = (1.0 - cos(w)) / a0, b2 = b0;
    const double a1 = -2.0 * cos(w) / a0, a2 = (1.0 - alpha) / a0;
    for (unsigned int s = 0; s < sides; ++s) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t f = 0; f < frames; ++f) {
            const double x = response[f * sides + s];
            double y = x;
            if (cutoff > 0) {
                y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
            }
            energy[f] += y * y;
        }
    }
    return energy;
}

// The time in seconds a response takes to fall by 60 dB, from the slope of its Schroeder
// decay curve (the energy left after each frame) between -5 and -35 dB.
inline double zolDecayTime(const std::vector<double>& energy, unsigned int rate) {
    const size_t frames = energy.size();
    std::vector<double> left(frames + 1, 0.0);
    for (size_t f = frames; f-- > 0;) left[f] = left[f + 1] + energy[f];
    double n = 0, sumT = 0, sumD = 0, sumTT = 0, sumTD = 0;
    for (size_t f = 0; f < frames; ++f) {
        if (left[f] <= 0) break;
        const double db = 10.0 * log10(left[f] / left[0]);
        if (db > -5.0) continue;
        if (db < -35.0) break;
        const double t = static_cast<double>(f) / rate;
        n += 1;
        sumT += t;
        sumD += db;
        sumTT += t * t;
        sumTD += t * db;
    }
    const double slope = (n * sumTD - sumT * sumD) / (n * sumTT - sumT * sumT);
    return -60.0 / slope;
}

#endif

// Spectra of rendered tones: a Blackman-windowed power spectrum of a stretch of samples, the
// tone's share of it (SINAD) and the loudest component in a band, in dB against full scale.
#ifndef ZOL_TONE_SPECTRUM_HPP
#define ZOL_TONE_SPECTRUM_HPP

#include <cmath>
#include <complex>
#include <vector>

#include "zolSpectralEnvelope.hpp"

struct zolToneSpectrum {
    static constexpr double pi = 3.14159265358979323846;
    // Bins either side of a tone's that hold its window's main lobe.
    static constexpr int lobe = 16;

    double rate;
    std::vector<double> power; // by bin, up to the Nyquist; 1.0 is a full-scale sine

    // samples: at least size values, at full scale 32768; size a power of two.
    zolToneSpectrum(const std::vector<double>& samples, size_t first, size_t size, double rate) : rate(rate) {
        std::vector<std::complex<double>> bins(size);
        double windowSum = 0;
        for (size_t i = 0; i < size; ++i) {
            const double x = 2 * pi * static_cast<double>(i) / static_cast<double>(size - 1);
            const double w = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
            windowSum += w;
            bins[i] = samples[first + i] / 32768.0 * w;
        }
        zolSpectralEnvelope::transform(bins);
        power.resize(size / 2 + 1);
        // A full-scale sine's bin reads 1 once scaled by the window's sum.
        for (size_t k = 0; k <= size / 2; ++k) power[k] = std::norm(bins[k] * (2.0 / windowSum));
    }

    size_t binOf(double hz) const { return static_cast<size_t>(std::lround(hz * 2 * (power.size() - 1) / rate)); }

    // The tone's power against the rest of the spectrum (DC left out), in dB.
    double sinad(double hz) const {
        const size_t centre = binOf(hz);
        double tone = 0, rest = 0;
        for (size_t k = 1; k < power.size(); ++k)
            (k + lobe >= centre && k <= centre + lobe ? tone : rest) += power[k];
        return 10 * std::log10(tone / rest);
    }

    // The loudest component between two frequencies, summed over a main lobe, in dBFS.
    double loudestDb(double fromHz, double toHz) const {
        double loudest = 1e-30;
        const size_t last = binOf(toHz) < power.size() ? binOf(toHz) : power.size() - 1;
        for (size_t k = binOf(fromHz); k <= last; ++k) {
            double lobePower = 0;
            for (size_t j = k >= lobe ? k - lobe : 0; j <= k + lobe && j < power.size(); ++j) lobePower += power[j];
            if (lobePower > loudest) loudest = lobePower;
        }
        return 10 * std::log10(loudest);
    }
};

#endif

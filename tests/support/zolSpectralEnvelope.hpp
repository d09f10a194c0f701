// A phase-blind picture of a rendered song: the power of 24 log-spaced bands in overlapping
// windows, and the per-second correlation of two such pictures. Two correct MOD players agree on
// it while their waveforms do not: each track's phase drifts apart by the players' rounding of
// the sample step, so waveform correlation falls below 0.5 between openmpt123 and xmp themselves.
// A wrong pitch, tempo, volume or effect changes the band powers and is seen here.
#ifndef ZOL_SPECTRAL_ENVELOPE_HPP
#define ZOL_SPECTRAL_ENVELOPE_HPP

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

struct zolSpectralEnvelope {
    enum { rate = 44100, window = 4096, hop = 2048, bands = 24 };
    static constexpr double pi = 3.14159265358979323846;
    static constexpr double lowestHz = 60.0;
    static constexpr double highestHz = 11025.0;

    unsigned long songFrames = 0;        // frames of the whole render, the song's length
    std::vector<unsigned char> halfDbs;  // rows x bands, band power in 0.5 dB steps above 1 LSB^2

    size_t rows() const { return halfDbs.size() / bands; }

    // mono: one value per frame (a mono render, or left + right of a stereo one).
    static zolSpectralEnvelope of(const std::vector<double>& mono) {
        zolSpectralEnvelope envelope;
        envelope.songFrames = mono.size();
        std::vector<double> hann(window);
        for (int i = 0; i < window; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * pi * i / window);
        int edges[bands + 1];
        for (int b = 0; b <= bands; ++b) {
            const double hz = lowestHz * std::pow(highestHz / lowestHz, static_cast<double>(b) / bands);
            edges[b] = std::max(1, static_cast<int>(hz * window / rate));
        }
        std::vector<std::complex<double>> spectrum(window);
        for (size_t start = 0; start + window <= mono.size(); start += hop) {
            for (int i = 0; i < window; ++i) spectrum[i] = mono[start + i] * hann[i];
            transform(spectrum);
            for (int b = 0; b < bands; ++b) {
                double power = 0;
                for (int k = edges[b]; k < std::max(edges[b] + 1, edges[b + 1]); ++k) power += std::norm(spectrum[k]);
                // Divided by window^2 the power reads in squared sample units: 0 dB is 1 LSB.
                const double db = 10 * std::log10(std::max(power / (double(window) * window), 1.0));
                envelope.halfDbs.push_back(static_cast<unsigned char>(std::min(255.0, std::round(db * 2))));
            }
        }
        return envelope;
    }

    // The file holds one text line (the layout, so a change of it is seen) and the bytes.
    bool write(const std::string& path) const {
        FILE* file = fopen(path.c_str(), "wb");
        if (!file) return false;
        fprintf(file, "%s frames %lu rows %zu\n", layout().c_str(), songFrames, rows());
        const bool written = fwrite(halfDbs.data(), 1, halfDbs.size(), file) == halfDbs.size();
        return fclose(file) == 0 && written;
    }

    static bool read(const std::string& path, zolSpectralEnvelope& envelope) {
        FILE* file = fopen(path.c_str(), "rb");
        if (!file) return false;
        char line[256];
        unsigned long frames = 0;
        size_t rowCount = 0;
        const std::string expected = layout() + " frames %lu rows %zu";
        bool ok = fgets(line, sizeof line, file) && sscanf(line, expected.c_str(), &frames, &rowCount) == 2;
        if (ok) {
            envelope.songFrames = frames;
            envelope.halfDbs.assign(rowCount * bands, 0);
            ok = fread(envelope.halfDbs.data(), 1, envelope.halfDbs.size(), file) == envelope.halfDbs.size();
        }
        fclose(file);
        return ok;
    }

    // The lowest, over every whole second of the shorter picture, of the correlation of the two
    // seconds' band powers (fourth root of power), each second aligned within one hop either way.
    static double worstSecond(const zolSpectralEnvelope& a, const zolSpectralEnvelope& b, size_t* worstAt = nullptr) {
        const size_t perSecond = rate / hop;
        const size_t count = std::min(a.rows(), b.rows());
        double worst = 1.0;
        for (size_t row = 0; row + perSecond <= count; row += perSecond) {
            double best = -1.0;
            for (long shift = -1; shift <= 1; ++shift) {
                if (static_cast<long>(row) + shift < 0 || row + shift + perSecond > b.rows()) continue;
                best = std::max(best, correlation(&a.halfDbs[row * bands], &b.halfDbs[(row + shift) * bands],
                                                  perSecond * bands));
            }
            if (best < worst) {
                worst = best;
                if (worstAt) *worstAt = row / perSecond;
            }
        }
        return worst;
    }

    // In-place radix-2 FFT; the size a power of two (also the tone spectra's).
    static void transform(std::vector<std::complex<double>>& x) {
        const size_t n = x.size();
        for (size_t i = 1, j = 0; i < n; ++i) {
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(x[i], x[j]);
        }
        for (size_t length = 2; length <= n; length <<= 1) {
            const double angle = -2 * pi / length;
            const std::complex<double> unit(std::cos(angle), std::sin(angle));
            for (size_t i = 0; i < n; i += length) {
                std::complex<double> w(1);
                for (size_t j = 0; j < length / 2; ++j) {
                    const std::complex<double> u = x[i + j], v = x[i + j + length / 2] * w;
                    x[i + j] = u + v;
                    x[i + j + length / 2] = u - v;
                    w *= unit;
                }
            }
        }
    }

private:
    static std::string layout() {
        char text[160];
        snprintf(text, sizeof text, "zol spectral envelope: rate %d window %d hop %d bands %d from %g to %g Hz",
                 int(rate), int(window), int(hop), int(bands), lowestHz, highestHz);
        return text;
    }

    static double correlation(const unsigned char* a, const unsigned char* b, size_t n) {
        double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = std::pow(10.0, a[i] / 80.0), y = std::pow(10.0, b[i] / 80.0); // power^(1/4)
            sa += x; sb += y; saa += x * x; sbb += y * y; sab += x * y;
        }
        const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
        const double flat = 1e-9;
        if (va < flat && vb < flat) return 1.0; // both silent or steady: alike
        if (va < flat || vb < flat) return 0.0;
        return (sab - sa * sb / n) / std::sqrt(va * vb);
    }

};

#endif

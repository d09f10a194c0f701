// zol's replay of real modules against openmpt123's and xmp's renders of them
// (fixtures/peers: the modules, the references and the commands that made them).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zolSpectralEnvelope.hpp"

namespace {

std::vector<double> tone(double hz, double phase, size_t frames) {
    std::vector<double> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        // A tone that swells and fades twice a second, so that seconds are not steady.
        const double swell = 0.5 + 0.5 * std::sin(2 * zolSpectralEnvelope::pi * 2.0 * i / zolSpectralEnvelope::rate);
        out[i] = 8000 * swell * std::sin(2 * zolSpectralEnvelope::pi * hz * i / zolSpectralEnvelope::rate + phase);
    }
    return out;
}

} // namespace

// The measure must pass what only differs in phase and fail another note, a late start and silence.
// Its bands are a third of an octave wide: a lone tone must move a band's width to be seen, while
// the harmonics of real instruments show a semitone (on the fixtures here: worst seconds 0.53 to 0.86).
TEST(PeerEnvelope, SeesPitchTimingAndSilenceButNotPhase) {
    const size_t frames = 4 * zolSpectralEnvelope::rate;
    const zolSpectralEnvelope reference = zolSpectralEnvelope::of(tone(440, 0, frames));
    std::vector<double> late(frames, 0.0);
    const std::vector<double> source = tone(440, 0, frames);
    std::copy(source.begin(), source.end() - 11025, late.begin() + 11025);
    struct Case {
        const char* name;
        std::vector<double> render;
        bool alike;
    };
    const Case cases[] = {
        {"same tone, other phase", tone(440, 2.0, frames), true},
        {"a fourth up", tone(440 * 1.335, 0, frames), false},
        {"a quarter second late", late, false},
        {"silence", std::vector<double>(frames, 0.0), false},
    };
    for (const Case& c : cases) {
        const double worst = zolSpectralEnvelope::worstSecond(reference, zolSpectralEnvelope::of(c.render));
        EXPECT_EQ(c.alike, worst >= 0.95) << c.name << ": " << worst;
    }
}

TEST(PeerEnvelope, FileKeepsLengthAndBands) {
    zolSpectralEnvelope written = zolSpectralEnvelope::of(tone(1000, 0, 50000));
    const std::string path = ::testing::TempDir() + "zol_peer.env";
    ASSERT_TRUE(written.write(path));
    zolSpectralEnvelope read;
    ASSERT_TRUE(zolSpectralEnvelope::read(path, read));
    EXPECT_EQ(50000u, read.songFrames);
    EXPECT_EQ(written.halfDbs, read.halfDbs);
}

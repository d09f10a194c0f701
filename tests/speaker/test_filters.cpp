// Per-voice filters: the fixed-point sections against the Audio EQ cookbook's response, the
// setter's limits, and what a voice sounds like as a filter comes, changes and goes.
#include <ctype.h>
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <complex>
#include <string>
#include <vector>

#include "speaker/zolBiquad.hpp"
#include "zol.h"
#include "zolTestAccess.hpp"

namespace {
const double pi = 3.14159265358979323846;

// The block a voice's filter runs a set's frames with.
zolBiquadBlock blockOf(const zolBiquadCoefficients& c) {
    zolBiquadBlock b;
    EXPECT_TRUE(zolBiquadBlockOf(c, b));
    return b;
}

// One input through the section, as a voice's filter runs it.
int32_t step(const zolBiquadBlock& b, zolBiquadHistory& h, int32_t x) {
    int32_t y;
    zolBiquadBlockRun(b, h, &x, &y, 1);
    return y;
}

// The cookbook's transfer function |H(e^jw)| in double precision, written from its formulas.
double cookbookGain(const zolFilter& f, double rate, double hz) {
    double b[3], a[3];
    if (f.type == ZOL_FILTER_EFX_LOWPASS) {
        const double corner = std::min(5000.0, 0.45 * rate);
        const double A = sqrt(std::max(static_cast<double>(f.gainHF), 0.001));
        const double w = 2 * pi * corner / rate, c = cos(w), s = sin(w);
        const double alpha = s / 2 * sqrt((A + 1 / A) * (1 / 1.0 - 1) + 2);
        b[0] = A * ((A + 1) + (A - 1) * c + 2 * sqrt(A) * alpha);
        b[1] = -2 * A * ((A - 1) + (A + 1) * c);
        b[2] = A * ((A + 1) + (A - 1) * c - 2 * sqrt(A) * alpha);
        a[0] = (A + 1) - (A - 1) * c + 2 * sqrt(A) * alpha;
        a[1] = 2 * ((A - 1) - (A + 1) * c);
        a[2] = (A + 1) - (A - 1) * c - 2 * sqrt(A) * alpha;
    } else {
        const double w = 2 * pi * f.frequency / rate, c = cos(w), alpha = sin(w) / (2 * f.q);
        a[0] = 1 + alpha, a[1] = -2 * c, a[2] = 1 - alpha;
        if (f.type == ZOL_FILTER_LOWPASS) b[0] = (1 - c) / 2, b[1] = 1 - c, b[2] = (1 - c) / 2;
        else if (f.type == ZOL_FILTER_HIGHPASS) b[0] = (1 + c) / 2, b[1] = -(1 + c), b[2] = (1 + c) / 2;
        else b[0] = alpha, b[1] = 0, b[2] = -alpha;
    }
    const std::complex<double> z1 = std::polar(1.0, -2 * pi * hz / rate), z2 = z1 * z1;
    return f.gain * std::abs((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
}

// The section's gain at hz from a full-scale tone: after the filter has settled, the output's
// part in phase and in quadrature with the tone over whole periods.
double measuredGain(const zolBiquadCoefficients& c, double rate, double hz) {
    const zolBiquadBlock b = blockOf(c);
    zolBiquadHistory h{};
    const double amplitude = 32767;
    const double w = 2 * pi * hz / rate;
    const unsigned int settle = static_cast<unsigned int>(rate); // a second, past the slowest decay
    const unsigned int periods = static_cast<unsigned int>(ceil(hz * 0.5)) + 1;
    const unsigned int span = static_cast<unsigned int>(llround(periods * rate / hz));
    double inPhase = 0, quadrature = 0;
    for (unsigned int n = 0; n < settle + span; ++n) {
        const int32_t x = static_cast<int32_t>(lrint(amplitude * sin(w * n)));
        const double y = step(b, h, x) / 128.0;
        if (n >= settle) {
            inPhase += y * sin(w * n);
            quadrature += y * cos(w * n);
        }
    }
    return 2 * sqrt(inPhase * inPhase + quadrature * quadrature) / span / amplitude;
}

struct ResponseCase {
    const char* name;
    zolFilter filter;
    unsigned int rate;
};

zolFilter lowpass(float hz, float q) { return {ZOL_FILTER_LOWPASS, hz, q, 1.0f, 1.0f}; }
zolFilter highpass(float hz, float q) { return {ZOL_FILTER_HIGHPASS, hz, q, 1.0f, 1.0f}; }
zolFilter bandpass(float hz, float q) { return {ZOL_FILTER_BANDPASS, hz, q, 1.0f, 1.0f}; }
zolFilter efx(float gain, float gainHF) { return {ZOL_FILTER_EFX_LOWPASS, 0.0f, 0.0f, gain, gainHF}; }

const ResponseCase responseCases[] = {
    {"lowpass 100 Hz flat", lowpass(100, 0.7071f), 48000},
    {"lowpass 1 kHz flat", lowpass(1000, 0.7071f), 48000},
    {"lowpass 8 kHz resonant", lowpass(8000, 4.0f), 44100},
    {"lowpass 15 kHz soft", lowpass(15000, 0.5f), 44100},
    {"lowpass 200 Hz peaked, 22 kHz", lowpass(200, 20.0f), 22050},
    {"lowpass 3 kHz at 8 kHz", lowpass(3000, 0.7071f), 8000},
    {"highpass 20 Hz", highpass(20, 0.7071f), 48000},
    {"highpass 2 kHz", highpass(2000, 1.0f), 48000},
    {"highpass 12 kHz peaked", highpass(12000, 6.0f), 44100},
    {"bandpass 500 Hz", bandpass(500, 1.0f), 48000},
    {"bandpass 5 kHz narrow", bandpass(5000, 10.0f), 44100},
    {"bandpass 100 Hz wide", bandpass(100, 0.1f), 22050},
    {"EFX gainHF 0.5", efx(1.0f, 0.5f), 48000},
    {"EFX gain 0.7 gainHF 0.05", efx(0.7f, 0.05f), 44100},
    {"EFX gainHF 0 (-60 dB)", efx(1.0f, 0.0f), 48000},
    {"EFX at 8 kHz", efx(1.0f, 0.25f), 8000},
};

class Response : public ::testing::TestWithParam<ResponseCase> {};
} // namespace

// From 20 Hz to 0.9 x Nyquist in third-octave steps, within 0.2 dB of the cookbook.
TEST_P(Response, FollowsTheCookbookWithinAFifthOfADecibel) {
    const ResponseCase& c = GetParam();
    zolBiquadCoefficients coefficients;
    ASSERT_EQ(ZOL_OK, zolBiquadDesign(c.filter, c.rate, coefficients));
    const double top = 0.9 * c.rate / 2;
    for (double hz = 20; hz <= top * 1.0001; hz = hz * 1.26 > top && hz < top ? top : hz * 1.26) {
        const double expected = 20 * log10(cookbookGain(c.filter, c.rate, hz));
        const double measured = 20 * log10(measuredGain(coefficients, c.rate, hz));
        EXPECT_NEAR(expected, measured, 0.2) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, Response, ::testing::ValuesIn(responseCases),
                         [](const ::testing::TestParamInfo<ResponseCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

namespace {
// A speaker at 48 kHz mono 16-bit on a render driver, and a looping 16-bit mono sound.
struct FilterMix {
    zolRenderDriver driver;
    zolSpeaker speaker;
    std::vector<unsigned char> data;
    zolSound sound;

    // A 200 Hz and a 9 kHz tone (what a low-pass changes a lot), or the 9 kHz tone alone.
    explicit FilterMix(bool low = true) {
        EXPECT_EQ(0, speaker.open(&driver, 48000, 16, false, 1, 2));
        for (unsigned int n = 0; n < 4800; ++n) {
            const int v = static_cast<int>((low ? 12000 * sin(2 * pi * 200 * n / 48000) : 0) +
                                           12000 * sin(2 * pi * 9000 * n / 48000));
            data.push_back(static_cast<unsigned char>(v & 0xFF));
            data.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        }
        zolTestAccess::setPcm(sound, data.data(), 4800, false, false, 48000);
        sound.loop(true);
        sound.volume(64);
    }
    zolSoundChannel& start(unsigned int flags = ZOL_PLAY_ANY_CHANNEL) {
        const int number = speaker.playSound(&sound, flags);
        EXPECT_GE(number, 0);
        return *static_cast<zolSoundChannel*>(speaker.channel(number));
    }
    std::vector<int16_t> render(unsigned int frames) {
        std::vector<int16_t> out(frames);
        driver.render(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(frames * 2));
        return out;
    }
};
} // namespace

TEST(FilterSetter, RefusesWhatIsOutOfRangeAndChangesNothing) {
    FilterMix mix;
    zolSoundChannel& channel = mix.start();
    const float nan = NAN, inf = INFINITY;
    const struct {
        zolFilter filter;
        int result;
    } cases[] = {
        {lowpass(1000, 0.7071f), ZOL_OK},
        {lowpass(10, 0.1f), ZOL_OK},
        {highpass(23519, 20), ZOL_OK},       // just below 0.49 x 48 kHz
        {highpass(23521, 0.7071f), ZOL_ERROR_BAD_VALUE},
        {lowpass(9.9f, 0.7071f), ZOL_ERROR_BAD_VALUE},
        {lowpass(nan, 0.7071f), ZOL_ERROR_BAD_VALUE},
        {lowpass(inf, 0.7071f), ZOL_ERROR_BAD_VALUE},
        {lowpass(-1000, 0.7071f), ZOL_ERROR_BAD_VALUE},
        {bandpass(1000, nan), ZOL_ERROR_BAD_VALUE},
        {bandpass(1000, 0.0f), ZOL_ERROR_BAD_VALUE},
        {bandpass(1000, 20.5f), ZOL_ERROR_BAD_VALUE},
        {{ZOL_FILTER_LOWPASS, 1000, 1, 1.5f, 1}, ZOL_ERROR_BAD_VALUE},
        {{ZOL_FILTER_LOWPASS, 1000, 1, -inf, 1}, ZOL_ERROR_BAD_VALUE},
        {efx(1, 0), ZOL_OK},
        {efx(1, 1.01f), ZOL_ERROR_BAD_VALUE},
        {efx(nan, 1), ZOL_ERROR_BAD_VALUE},
        {{7, 1000, 1, 1, 1}, ZOL_ERROR_BAD_VALUE},
        {{ZOL_FILTER_NONE, nan, nan, nan, nan}, ZOL_OK}, // ending a filter reads nothing else
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, channel.filter(c.filter)) << c.filter.type << " " << c.filter.frequency << " " << c.filter.q;
        EXPECT_EQ(c.result, zolChannel_setFilter(&channel, &c.filter));
    }
    EXPECT_EQ(ZOL_ERROR_BAD_VALUE, zolChannel_setFilter(&channel, nullptr)); // C: no settings at all
    // A refused setting leaves the one in force: here none, so the voice plays as unfiltered.
    FilterMix plain;
    plain.start();
    ASSERT_EQ(ZOL_ERROR_BAD_VALUE, channel.filter(lowpass(nan, 1)));
    mix.render(ZOL_FILTER_GLIDE_FRAMES);
    plain.render(ZOL_FILTER_GLIDE_FRAMES);
    EXPECT_EQ(plain.render(1000), mix.render(1000));
    // Music channels have no filter.
    const zolFilter f = lowpass(1000, 1);
    EXPECT_EQ(ZOL_ERROR_UNSUPPORTED, zolChannel_setFilter(mix.speaker.channel(0), &f));
}

// Set on a paused start, the filter applies from the first frame; ended, the voice glides back and
// then renders exactly the bytes of a voice never filtered; the next start is unfiltered.
TEST(VoiceFilter, AppliesFromTheFirstFrameAndLeavesNoTrace) {
    FilterMix filtered, plain;
    zolSoundChannel& voice = filtered.start(ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED);
    plain.start();
    ASSERT_EQ(ZOL_OK, voice.filter(lowpass(500, 0.7071f)));
    voice.resume();
    const std::vector<int16_t> first = filtered.render(4800), reference = plain.render(4800);
    // The first frames already follow the section: the 9 kHz part is gone at once.
    zolBiquadCoefficients c;
    ASSERT_EQ(ZOL_OK, zolBiquadDesign(lowpass(500, 0.7071f), 48000, c));
    const zolBiquadBlock b = blockOf(c);
    zolBiquadHistory h{};
    for (unsigned int n = 0; n < 64; ++n) {
        const int32_t x = static_cast<int16_t>(filtered.data[2 * n] | (filtered.data[2 * n + 1] << 8));
        const int32_t y = zolFilterLimit(step(b, h, x));
        EXPECT_EQ((y * 64) >> 14, first[n]) << n; // at gain 64: x 64 >> 7, then the store's >> 7
    }
    // and the voice is filtered: its 9 kHz part is gone.
    for (unsigned int n = 2400; n < 2400 + 240; ++n) {
        EXPECT_LT(std::abs(first[n] - first[n - 1]), 200) << n;
        EXPECT_GT(std::abs(reference[n] - reference[n - 1]), 200) << n;
    }
    voice.filter(zolFilter{ZOL_FILTER_NONE, 0, 0, 0, 0});
    filtered.render(ZOL_FILTER_GLIDE_FRAMES);
    plain.render(ZOL_FILTER_GLIDE_FRAMES);
    EXPECT_EQ(plain.render(2000), filtered.render(2000));

    voice.filter(lowpass(500, 0.7071f));
    filtered.render(1000);
    plain.render(1000);
    filtered.speaker.stopSounds();
    plain.speaker.stopSounds();
    filtered.start();
    plain.start();
    EXPECT_EQ(plain.render(2000), filtered.render(2000));
}

// A change on a playing voice glides over ZOL_FILTER_GLIDE_FRAMES in eighths instead of
// cutting: a 9 kHz tone under a 300 Hz low-pass comes back, or goes, over the glide.
TEST(VoiceFilter, ChangesGlideInsteadOfCutting) {
    const auto peak = [](const std::vector<int16_t>& v, size_t from, size_t to) {
        int largest = 0;
        for (size_t i = from; i < to; ++i) largest = std::max(largest, std::abs(static_cast<int>(v[i])));
        return largest;
    };
    FilterMix mix(false);
    zolSoundChannel& voice = mix.start();
    const int full = peak(mix.render(4800), 0, 4800); // about 12000 x 64 / 128
    ASSERT_EQ(ZOL_OK, voice.filter(lowpass(300, 0.7071f)));
    std::vector<int16_t> going = mix.render(4800);
    EXPECT_GT(peak(going, 0, 32), full * 3 / 4);     // the first eighth of the way keeps most of it
    EXPECT_LT(peak(going, 256 + 480, 4800), full / 200); // settled: -60 dB and more
    voice.filter(zolFilter{ZOL_FILTER_NONE, 0, 0, 0, 0});
    const std::vector<int16_t> coming = mix.render(4800);
    EXPECT_LT(peak(coming, 0, 32), full / 2);
    EXPECT_GT(peak(coming, 96, 128), full / 3);
    EXPECT_LT(peak(coming, 96, 128), full * 9 / 10);
    EXPECT_EQ(full, peak(coming, 256, 4800));
}

// Positioned voices against OpenAL Soft (through its public API: a loopback device, HRTF and
// the limiter off): over a grid of directions, distances, cones, distance settings and every
// distance model, the level a tone loses relative to the same direction at the reference
// distance (without a cone) agrees within 0.5 dB, and the doppler pitch of both is within 1 cent
// of OpenAL's formula. OpenAL Soft's own stereo panning is not compared: the level is the power
// of both sides together, which zol's constant-power pan keeps.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "zolDopplerMotions.hpp"
#include "zolPitchMeter.hpp"
#include "zolTestAccess.hpp"

namespace {
constexpr unsigned int rate = 44100;
constexpr unsigned int skipFrames = 2048;
constexpr unsigned int measuredFrames = 4410;
constexpr double pi = 3.14159265358979323846;

// The grid. Each row of the product is one case.
struct Model {
    const char* name;
    unsigned int zol;
    ALenum openAl;
};
const Model models[] = {
    {"none", ZOL_DISTANCE_NONE, AL_NONE},
    {"inverse", ZOL_DISTANCE_INVERSE, AL_INVERSE_DISTANCE},
    {"inverse clamped", ZOL_DISTANCE_INVERSE_CLAMPED, AL_INVERSE_DISTANCE_CLAMPED},
    {"linear", ZOL_DISTANCE_LINEAR, AL_LINEAR_DISTANCE},
    {"linear clamped", ZOL_DISTANCE_LINEAR_CLAMPED, AL_LINEAR_DISTANCE_CLAMPED},
    {"exponent", ZOL_DISTANCE_EXPONENT, AL_EXPONENT_DISTANCE},
    {"exponent clamped", ZOL_DISTANCE_EXPONENT_CLAMPED, AL_EXPONENT_DISTANCE_CLAMPED},
};
struct Distances {
    float reference, maximum, rolloff;
};
// The last one's rolloff takes the inverse model's denominator below 0 nearest the listener (full gain).
const Distances distanceSettings[] = {{1, 10, 1}, {2, 50, 0.5f}, {0.5f, 6, 1.5f}};
// Azimuth (degrees to the right of straight ahead) and elevation.
struct Direction {
    double azimuth, elevation;
};
const Direction directions[] = {{0, 0}, {90, 0}, {-50, 0}, {180, 0}, {30, 60}};
// Distances in reference distances.
const double distanceSteps[] = {0.2, 0.5, 1, 1.7, 3, 7, 16};
// The cone's axis relative to the line toward the listener (degrees away from it), or no cone.
struct Cone {
    const char* name;
    bool on;
    double away;
};
const Cone cones[] = {{"no cone", false, 0}, {"facing the listener", true, 0}, {"sideways", true, 70},
                      {"between the cones", true, 50}, {"facing away", true, 180}};
constexpr float coneInner = 60, coneOuter = 160, coneOuterGain = 0.3f;

struct Vector {
    double x, y, z;
};

Vector unitToward(const Direction& d) {
    const double a = d.azimuth * pi / 180, e = d.elevation * pi / 180;
    return {std::sin(a) * std::cos(e), std::sin(e), -std::cos(a) * std::cos(e)};
}

// A cone axis that lies `away` degrees from the line from the voice toward the listener (which
// is -toward), turned about an axis across that line.
Vector coneAxis(const Vector& toward, double away) {
    const Vector back = {-toward.x, -toward.y, -toward.z};
    // Any unit vector at right angles to back.
    Vector across = std::fabs(back.y) < 0.9 ? Vector{back.z, 0, -back.x} : Vector{0, back.z, -back.y};
    const double n = std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z);
    across = {across.x / n, across.y / n, across.z / n};
    const double r = away * pi / 180;
    return {back.x * std::cos(r) + across.x * std::sin(r), back.y * std::cos(r) + across.y * std::sin(r),
            back.z * std::cos(r) + across.z * std::sin(r)};
}

struct Placement {
    const Model* model;
    Distances distances;
    Vector at;
    bool cone;
    Vector axis;
};

constexpr unsigned int pitchFrames = 2 * rate;

// 441 Hz, exactly 100 frames a period, as 16-bit samples.
std::vector<int16_t> sine() {
    std::vector<int16_t> samples(100);
    for (unsigned int i = 0; i < 100; ++i) samples[i] = static_cast<int16_t>(std::lround(16384 * std::sin(2 * pi * i / 100)));
    return samples;
}

// The power of both sides together over measured frames of interleaved stereo.
template <class Sample>
double power(const std::vector<Sample>& frames, double scale) {
    double sum = 0;
    for (size_t i = 2 * skipFrames; i < frames.size(); ++i) sum += (frames[i] * scale) * (frames[i] * scale);
    return sum / measuredFrames;
}

class ZolSide {
public:
    ZolSide() : samples(sine()) {
        // Little-endian 16-bit samples, as on every machine the tests run on.
        zolTestAccess::setPcm(sound, reinterpret_cast<unsigned char*>(samples.data()), 100, false, false, rate);
        sound.loop(true);
        EXPECT_EQ(0, speaker.open(&driver, rate, 16, true, 0, 1));
    }
    double level(const Placement& p) {
        speaker.stopSounds();
        speaker.distanceModel(p.model->zol);
        const int number = speaker.playSound(&sound, ZOL_PLAY_PAUSED);
        zolSoundChannel& channel = *static_cast<zolSoundChannel*>(speaker.channel(number));
        channel.place(static_cast<float>(p.at.x), static_cast<float>(p.at.y), static_cast<float>(p.at.z));
        channel.distances(p.distances.reference, p.distances.maximum, p.distances.rolloff);
        if (p.cone) {
            channel.direction(static_cast<float>(p.axis.x), static_cast<float>(p.axis.y), static_cast<float>(p.axis.z));
            channel.cone(coneInner, coneOuter, coneOuterGain);
        }
        channel.resume();
        std::vector<unsigned char> bytes(4 * (skipFrames + measuredFrames));
        for (size_t done = 0; done < bytes.size(); done += 4000)
            driver.render(bytes.data() + done, static_cast<int>(std::min<size_t>(4000, bytes.size() - done)));
        std::vector<int16_t> out(bytes.size() / 2);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return power(out, 1.0);
    }
    // The tone's pitch relative to its own, at exact pitch.
    double pitch(const zolDopplerMotion& m) {
        speaker.stopSounds();
        speaker.quality(ZOL_QUALITY_BEST);
        speaker.distanceModel(ZOL_DISTANCE_NONE);
        speaker.dopplerFactor(m.factor);
        speaker.speedOfSound(m.speed);
        speaker.listenerVelocity(m.listener, 0, 0);
        const int number = speaker.playSound(&sound, ZOL_PLAY_PAUSED);
        zolSoundChannel& channel = *static_cast<zolSoundChannel*>(speaker.channel(number));
        channel.place(-10, 0, 0);
        channel.velocity(m.voice, 0, 0);
        channel.resume();
        std::vector<unsigned char> bytes(4 * pitchFrames);
        for (size_t done = 0; done < bytes.size(); done += 4000)
            driver.render(bytes.data() + done, static_cast<int>(std::min<size_t>(4000, bytes.size() - done)));
        std::vector<int16_t> out(bytes.size() / 2);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return zolMeasureFrequency(out, skipFrames, rate) / 441.0;
    }

private:
    std::vector<int16_t> samples;
    zolSound sound;
    zolRenderDriver driver;
    zolSpeaker speaker;
};

class OpenAlSide {
public:
    OpenAlSide() : samples(sine()) {
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = openLoopback ? openLoopback(nullptr) : nullptr;
        if (!device || !render) return;
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, static_cast<ALCint>(rate), ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        context = alcCreateContext(device, attributes);
        alcMakeContextCurrent(context);
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(2 * samples.size()), rate);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
    }
    ~OpenAlSide() {
        if (!context) return;
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }
    bool ready() const { return context != nullptr; }
    double level(const Placement& p) {
        alSourceStop(source);
        alDistanceModel(p.model->openAl);
        alSource3f(source, AL_POSITION, static_cast<ALfloat>(p.at.x), static_cast<ALfloat>(p.at.y),
                   static_cast<ALfloat>(p.at.z));
        alSourcef(source, AL_REFERENCE_DISTANCE, p.distances.reference);
        alSourcef(source, AL_MAX_DISTANCE, p.distances.maximum);
        alSourcef(source, AL_ROLLOFF_FACTOR, p.distances.rolloff);
        const Vector axis = p.cone ? p.axis : Vector{0, 0, 0};
        alSource3f(source, AL_DIRECTION, static_cast<ALfloat>(axis.x), static_cast<ALfloat>(axis.y),
                   static_cast<ALfloat>(axis.z));
        alSourcef(source, AL_CONE_INNER_ANGLE, coneInner);
        alSourcef(source, AL_CONE_OUTER_ANGLE, coneOuter);
        alSourcef(source, AL_CONE_OUTER_GAIN, coneOuterGain);
        alSourcePlay(source);
        std::vector<float> out(2 * (skipFrames + measuredFrames));
        render(device, out.data(), static_cast<ALCsizei>(skipFrames + measuredFrames));
        return power(out, 32768.0);
    }
    double pitch(const zolDopplerMotion& m) {
        alSourceStop(source);
        alDistanceModel(AL_NONE);
        alDopplerFactor(m.factor);
        alSpeedOfSound(m.speed);
        alListener3f(AL_VELOCITY, m.listener, 0, 0);
        alSource3f(source, AL_POSITION, -10, 0, 0);
        alSource3f(source, AL_VELOCITY, m.voice, 0, 0);
        alSource3f(source, AL_DIRECTION, 0, 0, 0);
        alSourcePlay(source);
        std::vector<float> out(2 * pitchFrames);
        render(device, out.data(), static_cast<ALCsizei>(pitchFrames));
        return zolMeasureFrequency(out, skipFrames, rate) / 441.0;
    }

private:
    std::vector<int16_t> samples;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0, source = 0;
};

// The level lost in dB, or +inf for silence.
double lossOf(double level, double reference) { return level > 0 ? 10 * std::log10(reference / level) : INFINITY; }
} // namespace

TEST(SpaceAgainstOpenAl, DistanceAndConeLossesAgreeWithinHalfADecibel) {
    ZolSide zol;
    OpenAlSide openAl;
    if (!openAl.ready()) GTEST_SKIP() << "no OpenAL Soft loopback device";
    unsigned int compared = 0;
    for (const Distances& d : distanceSettings)
        for (const Direction& direction : directions) {
            const Vector toward = unitToward(direction);
            // The same direction at the reference distance, without a cone: no model loses anything there.
            const Placement reference{&models[0], d, {toward.x * d.reference, toward.y * d.reference, toward.z * d.reference},
                                      false, {0, 0, 0}};
            const double zolReference = zol.level(reference), openAlReference = openAl.level(reference);
            for (const Model& model : models)
                for (double step : distanceSteps)
                    for (const Cone& cone : cones) {
                        const double distance = step * d.reference;
                        const Placement p{&model, d, {toward.x * distance, toward.y * distance, toward.z * distance},
                                          cone.on, coneAxis(toward, cone.away)};
                        const double zolLoss = lossOf(zol.level(p), zolReference);
                        const double openAlLoss = lossOf(openAl.level(p), openAlReference);
                        const std::string where = std::string(model.name) + ", reference " + std::to_string(d.reference) +
                                                  " max " + std::to_string(d.maximum) + " rolloff " +
                                                  std::to_string(d.rolloff) + ", azimuth " +
                                                  std::to_string(direction.azimuth) + " elevation " +
                                                  std::to_string(direction.elevation) + ", distance " +
                                                  std::to_string(distance) + ", " + cone.name;
                        if (std::isinf(openAlLoss) || std::isinf(zolLoss)) {
                            EXPECT_EQ(openAlLoss, zolLoss) << where;
                        } else {
                            EXPECT_NEAR(openAlLoss, zolLoss, 0.5) << where;
                        }
                        ++compared;
                    }
        }
    EXPECT_EQ(3u * 5 * 7 * 7 * 5, compared);
}

TEST(SpaceAgainstOpenAl, DopplerPitchOfBothIsOpenAlsFormulaWithinACent) {
    ZolSide zol;
    OpenAlSide openAl;
    if (!openAl.ready()) GTEST_SKIP() << "no OpenAL Soft loopback device";
    for (const zolDopplerMotion& m : zolDopplerMotions()) {
        const double formula = zolDopplerFormula(m);
        const double measured[2] = {zol.pitch(m), openAl.pitch(m)};
        const char* const engines[2] = {"zol", "OpenAL Soft"};
        for (int e = 0; e < 2; ++e) {
            if (formula == 0) EXPECT_EQ(0, measured[e]) << m.name << ": " << engines[e];
            else EXPECT_NEAR(0, 1200 * std::log2(measured[e] / formula), 1.0)
                << m.name << ": " << engines[e] << " " << measured[e] << " for " << formula;
        }
    }
}

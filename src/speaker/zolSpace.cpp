// A positioned voice's gain, pan and pitch from where it and the listener are (OpenAL 1.1's
// distance models, cone and doppler formula, with a constant-power pan).
#include "speaker/zolSpace.hpp"

#include <math.h>

#include "speaker/zolPanLaw.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr double pi = 3.14159265358979323846;

double dot(const zolVec3& a, const zolVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const zolVec3& v) { return sqrt(dot(v, v)); }
zolVec3 minus(const zolVec3& a, const zolVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
zolVec3 cross(const zolVec3& a, const zolVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double clampTo(double v, double low, double high) { return v < low ? low : (v > high ? high : v); }

double distanceGain(unsigned int model, double distance, double reference, double maximum, double rolloff) {
    const bool clamped = model == ZOL_DISTANCE_INVERSE_CLAMPED || model == ZOL_DISTANCE_LINEAR_CLAMPED ||
                         model == ZOL_DISTANCE_EXPONENT_CLAMPED;
    // A maximum below the reference holds the distance at the maximum, as OpenAL does.
    if (clamped) distance = distance < reference ? reference : distance;
    if (clamped || model == ZOL_DISTANCE_LINEAR) distance = distance > maximum ? maximum : distance;
    switch (model) {
    case ZOL_DISTANCE_INVERSE:
    case ZOL_DISTANCE_INVERSE_CLAMPED: {
        // Nearer than the reference a steep rolloff takes the denominator to 0 and below: the
        // voice is at full gain there, as under OpenAL Soft.
        const double denominator = reference + rolloff * (distance - reference);
        return denominator > 0 ? reference / denominator : 1.0;
    }
    case ZOL_DISTANCE_LINEAR:
    case ZOL_DISTANCE_LINEAR_CLAMPED: return 1.0 - rolloff * (distance - reference) / (maximum - reference);
    case ZOL_DISTANCE_EXPONENT:
    case ZOL_DISTANCE_EXPONENT_CLAMPED: return pow(distance / reference, -rolloff);
    default: return 1.0;
    }
}

// Between the inner and the outer cone the gain moves linearly from 1 to the outer gain.
double coneGain(const zolVoiceSpace& voice, const zolVec3& direction, const zolVec3& toListener, double distance) {
    const double axis = length(direction);
    if (!(axis > 0) || !(distance > 0)) return 1.0;
    const double angle = acos(clampTo(dot(direction, toListener) / (axis * distance), -1.0, 1.0)) * (360.0 / pi);
    const double inner = voice.coneInner.load(relaxed);
    const double outer = voice.coneOuter.load(relaxed);
    const double outerGain = voice.coneOuterGain.load(relaxed);
    if (angle <= inner) return 1.0;
    if (angle >= outer) return outerGain;
    return 1.0 + (outerGain - 1.0) * (angle - inner) / (outer - inner);
}

// OpenAL's doppler formula: each speed along the line from the voice to the listener, held
// below the speed of sound over the factor.
double dopplerPitch(const zolListenerSpace& listener, const zolVoiceSpace& voice, const zolVec3& toListener,
                    double distance) {
    const double factor = listener.dopplerFactor.load(relaxed);
    const double sound = listener.speedOfSound.load(relaxed);
    if (!(factor > 0) || !(distance > 0)) return 1.0;
    const double limit = sound / factor;
    double listenerSpeed = dot(toListener, zolVec3::of(listener.velocity)) / distance;
    double voiceSpeed = dot(toListener, zolVec3::of(voice.velocity)) / distance;
    listenerSpeed = listenerSpeed < limit ? listenerSpeed : limit;
    voiceSpeed = voiceSpeed < limit ? voiceSpeed : limit;
    return (sound - factor * listenerSpeed) / (sound - factor * voiceSpeed);
}
} // namespace

void zolVoiceSpace::reset() {
    placed.store(false, relaxed);
    panLaw.store(ZOL_PAN_LINEAR, relaxed);
    position.store(0, 0, 0);
    velocity.store(0, 0, 0);
    direction.store(0, 0, 0);
    coneInner.store(360.0f, relaxed);
    coneOuter.store(360.0f, relaxed);
    coneOuterGain.store(0.0f, relaxed);
    referenceDistance.store(1.0f, relaxed);
    maxDistance.store(FLT_MAX, relaxed);
    rolloff.store(1.0f, relaxed);
}

void zolVoiceSpace::copy(const zolVoiceSpace& other) {
    placed.store(other.placed.load(relaxed), relaxed);
    panLaw.store(other.panLaw.load(relaxed), relaxed);
    position.copy(other.position);
    velocity.copy(other.velocity);
    direction.copy(other.direction);
    coneInner.store(other.coneInner.load(relaxed), relaxed);
    coneOuter.store(other.coneOuter.load(relaxed), relaxed);
    coneOuterGain.store(other.coneOuterGain.load(relaxed), relaxed);
    referenceDistance.store(other.referenceDistance.load(relaxed), relaxed);
    maxDistance.store(other.maxDistance.load(relaxed), relaxed);
    rolloff.store(other.rolloff.load(relaxed), relaxed);
}

zolSpaceOutcome zolDeriveSpace(const zolListenerSpace& listener, const zolVoiceSpace& voice, bool stereoOut) {
    const zolVec3 from = zolVec3::of(voice.position);
    const zolVec3 toListener = minus(zolVec3::of(listener.position), from);
    const double distance = length(toListener);

    double gain = distanceGain(listener.distanceModel.load(relaxed), distance, voice.referenceDistance.load(relaxed),
                               voice.maxDistance.load(relaxed), voice.rolloff.load(relaxed));
    gain *= coneGain(voice, zolVec3::of(voice.direction), toListener, distance);
    gain = gain == gain ? clampTo(gain, 0.0, 1.0) : 1.0;
    double pitch = dopplerPitch(listener, voice, toListener, distance);
    pitch = pitch == pitch ? clampTo(pitch, 0.0, zolSpaceMaxPitch / 65536.0) : 1.0;

    zolSpaceOutcome outcome;
    outcome.gain = static_cast<uint32_t>(lround(gain * 65536.0));
    outcome.pitch = static_cast<uint32_t>(lround(pitch * 65536.0));
    if (!stereoOut) {
        outcome.side[0] = static_cast<int32_t>((outcome.gain + 2) >> 2);
        outcome.side[1] = 0;
        return outcome;
    }
    // The pan follows how far the voice lies to the listener's right: -1 left, +1 right; a voice
    // on the listener, or a listener whose at and up are parallel, is at the centre.
    const zolVec3 at = zolVec3::of(listener.at);
    const zolVec3 right = cross(at, zolVec3::of(listener.up));
    const double rightLength = length(right);
    double lateral = 0.0;
    if (rightLength > 0 && distance > 0) lateral = clampTo(-dot(toListener, right) / (rightLength * distance), -1.0, 1.0);
    if (lateral != lateral) lateral = 0.0;
    const uint32_t position = static_cast<uint32_t>(lround((lateral + 1.0) * 32768.0));
    const int64_t g = outcome.gain;
    outcome.side[0] = static_cast<int32_t>((g * zolConstantPowerSide(position) + 32768) >> 16);
    outcome.side[1] = static_cast<int32_t>((g * zolConstantPowerSide(65536 - position) + 32768) >> 16);
    return outcome;
}

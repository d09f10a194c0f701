// The speaker's listener and the settings every positioned voice shares: checked here, so the
// mixer never meets a value that is not finite.
#include <math.h>

#include "speaker/zolSpeakerState.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
} // namespace

int zolSpeaker::listenerPosition(float x, float y, float z) {
    if (!state) return ZOL_ERROR_NO_MEMORY;
    if (!zolFinite3(x, y, z)) return ZOL_ERROR_BAD_VALUE;
    state->listener.position.store(x, y, z);
    return ZOL_OK;
}

int zolSpeaker::listenerVelocity(float x, float y, float z) {
    if (!state) return ZOL_ERROR_NO_MEMORY;
    if (!zolFinite3(x, y, z)) return ZOL_ERROR_BAD_VALUE;
    state->listener.velocity.store(x, y, z);
    return ZOL_OK;
}

int zolSpeaker::listenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
    if (!state) return ZOL_ERROR_NO_MEMORY;
    if (!zolFinite3(atX, atY, atZ) || !zolFinite3(upX, upY, upZ)) return ZOL_ERROR_BAD_VALUE;
    state->listener.at.store(atX, atY, atZ);
    state->listener.up.store(upX, upY, upZ);
    return ZOL_OK;
}

int zolSpeaker::distanceModel(unsigned int model) {
    if (!state) return ZOL_ERROR_NO_MEMORY;
    if (model > ZOL_DISTANCE_EXPONENT_CLAMPED) return ZOL_ERROR_BAD_VALUE;
    state->listener.distanceModel.store(model, relaxed);
    return ZOL_OK;
}

unsigned int zolSpeaker::distanceModel() const {
    return state ? state->listener.distanceModel.load(relaxed) : ZOL_DISTANCE_INVERSE_CLAMPED;
}

int zolSpeaker::dopplerFactor(float k) {
    if (!state) return ZOL_ERROR_NO_MEMORY;
    if (!isfinite(k) || !(k >= 0)) return ZOL_ERROR_BAD_VALUE;
    state->listener.dopplerFactor.store(k, relaxed);
    return ZOL_OK;
}

int zolSpeaker::speedOfSound(float c) {
    if (!state) return ZOL_ERROR_NO_MEMORY;
    if (!isfinite(c) || !(c > 0)) return ZOL_ERROR_BAD_VALUE;
    state->listener.speedOfSound.store(c, relaxed);
    return ZOL_OK;
}

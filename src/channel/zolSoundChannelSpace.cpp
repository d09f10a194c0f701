// A sound voice's place in space: the setters check every value, so the mixer never meets a
// value that is not finite.
#include <math.h>

#include "speaker/zolSpace.hpp"
#include "zolSoundChannel.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
} // namespace

int zolSoundChannel::place(float x, float y, float z) {
    if (!space) return ZOL_ERROR_NOT_OPEN;
    if (!zolFinite3(x, y, z)) return ZOL_ERROR_BAD_VALUE;
    space->position.store(x, y, z);
    space->markUsed();
    space->placed.store(true, relaxed);
    return ZOL_OK;
}

void zolSoundChannel::unplace() {
    if (space) space->placed.store(false, relaxed);
}

bool zolSoundChannel::placed() const { return space && space->placed.load(relaxed); }

int zolSoundChannel::velocity(float x, float y, float z) {
    if (!space) return ZOL_ERROR_NOT_OPEN;
    if (!zolFinite3(x, y, z)) return ZOL_ERROR_BAD_VALUE;
    space->velocity.store(x, y, z);
    return ZOL_OK;
}

int zolSoundChannel::direction(float x, float y, float z) {
    if (!space) return ZOL_ERROR_NOT_OPEN;
    if (!zolFinite3(x, y, z)) return ZOL_ERROR_BAD_VALUE;
    space->direction.store(x, y, z);
    return ZOL_OK;
}

int zolSoundChannel::cone(float innerDegrees, float outerDegrees, float outerGain) {
    if (!space) return ZOL_ERROR_NOT_OPEN;
    // Written as comparisons that NaN fails.
    if (!(innerDegrees >= 0 && innerDegrees <= 360 && outerDegrees >= 0 && outerDegrees <= 360 && outerGain >= 0 &&
          outerGain <= 1))
        return ZOL_ERROR_BAD_VALUE;
    space->coneInner.store(innerDegrees, relaxed);
    space->coneOuter.store(outerDegrees, relaxed);
    space->coneOuterGain.store(outerGain, relaxed);
    return ZOL_OK;
}

int zolSoundChannel::distances(float reference, float maximum, float rolloff) {
    if (!space) return ZOL_ERROR_NOT_OPEN;
    if (!(reference >= 0 && maximum >= 0 && rolloff >= 0) || !zolFinite3(reference, maximum, rolloff))
        return ZOL_ERROR_BAD_VALUE;
    space->referenceDistance.store(reference, relaxed);
    space->maxDistance.store(maximum, relaxed);
    space->rolloff.store(rolloff, relaxed);
    return ZOL_OK;
}

int zolSoundChannel::panLaw(unsigned int law) {
    if (!space) return ZOL_ERROR_NOT_OPEN;
    if (law != ZOL_PAN_LINEAR && law != ZOL_PAN_CONSTANT_POWER) return ZOL_ERROR_BAD_VALUE;
    space->markUsed();
    space->panLaw.store(static_cast<unsigned char>(law), relaxed);
    return ZOL_OK;
}

unsigned int zolSoundChannel::panLaw() const { return space ? space->panLaw.load(relaxed) : ZOL_PAN_LINEAR; }

// Positioned voices: the listener and each voice's place in space as hosts set them, what the
// mixer derives from them (a gain, a pan and a pitch), and how it glides to a new gain.
#ifndef ZOL_SPEAKER_SPACE_HPP
#define ZOL_SPEAKER_SPACE_HPP

#include <float.h>
#include <math.h>
#include <stdint.h>

#include <atomic>

#include "zolConstants.h"

// The setters' test for a vector: NaN and infinities are refused there, never met in the mixer.
inline bool zolFinite3(float x, float y, float z) { return isfinite(x) && isfinite(y) && isfinite(z); }

// Three relaxed floats: a host's store of a vector may meet the mixer's read half done, which
// the mixer then takes for one block and mends at its next (it glides either way).
struct zolSpaceVector {
    std::atomic<float> x, y, z;

    zolSpaceVector(float a, float b, float c) : x(a), y(b), z(c) {}
    void store(float a, float b, float c) {
        x.store(a, std::memory_order_relaxed);
        y.store(b, std::memory_order_relaxed);
        z.store(c, std::memory_order_relaxed);
    }
    void copy(const zolSpaceVector& other) {
        store(other.x.load(std::memory_order_relaxed), other.y.load(std::memory_order_relaxed),
              other.z.load(std::memory_order_relaxed));
    }
};

// A plain copy of a vector for the arithmetic, in doubles: no sum of squares of floats
// overflows there.
struct zolVec3 {
    double x, y, z;

    static zolVec3 of(const zolSpaceVector& v) {
        return {v.x.load(std::memory_order_relaxed), v.y.load(std::memory_order_relaxed),
                v.z.load(std::memory_order_relaxed)};
    }
};

// The speaker's listener and the settings that hold for every positioned voice (OpenAL's
// defaults). Host threads write it through zolSpeaker's setters; the mixer reads it once a block.
struct zolListenerSpace {
    zolSpaceVector position{0, 0, 0};
    zolSpaceVector velocity{0, 0, 0};
    zolSpaceVector at{0, 0, -1};
    zolSpaceVector up{0, 1, 0};
    std::atomic<unsigned int> distanceModel{ZOL_DISTANCE_INVERSE_CLAMPED};
    std::atomic<float> dopplerFactor{1.0f};
    std::atomic<float> speedOfSound{343.3f};
};

// One sound voice's place in space. Host threads write it through the channel's setters (and a
// start clears it, under the lock); the mixer reads it once a block.
struct zolVoiceSpace {
    std::atomic<bool> placed{false};
    std::atomic<unsigned char> panLaw{ZOL_PAN_LINEAR};
    zolSpaceVector position{0, 0, 0};
    zolSpaceVector velocity{0, 0, 0};
    zolSpaceVector direction{0, 0, 0}; // the cone's axis; zero for a voice that sounds alike all round
    std::atomic<float> coneInner{360.0f}; // degrees, the whole cone's opening
    std::atomic<float> coneOuter{360.0f};
    std::atomic<float> coneOuterGain{0.0f};
    std::atomic<float> referenceDistance{1.0f};
    std::atomic<float> maxDistance{FLT_MAX};
    std::atomic<float> rolloff{1.0f};
    // The speaker's flag that some voice was placed or given another law since open: until
    // then the mixer does not look at any voice's place.
    std::atomic<bool>* inUse = nullptr;

    // A new playback's: not placed, the linear law, OpenAL's defaults.
    void reset();
    // Everything but inUse: a hidden twin goes on where its channel's playback was.
    void copy(const zolVoiceSpace& other);
    void markUsed() { inUse->store(true, std::memory_order_relaxed); }
};

// What the mixer makes of a voice's place for one block: the distance and cone gain (Q16,
// 65536 is unity), each output side's gain with the pan (Q14; with mono output only the first,
// the gain alone) and the doppler pitch (Q16, at most 256).
struct zolSpaceOutcome {
    uint32_t gain;
    int32_t side[2];
    uint32_t pitch;
};

constexpr uint32_t zolSpaceUnityPitch = 1u << 16;
constexpr uint32_t zolSpaceMaxPitch = 256u << 16;

// The derivation itself, in doubles from the settings as read. Every non-finite intermediate
// (a listener on the voice, a reference distance of 0) gives unity instead.
zolSpaceOutcome zolDeriveSpace(const zolListenerSpace& listener, const zolVoiceSpace& voice, bool stereoOut);

// The mixer's own per voice: where its side gains stand and where they glide to. Gains move
// linearly from one block's outcome to the next over a block (at least the de-click ramp), as
// Q14 values with 16 bits below them; a new playback, or one just placed, starts at its
// outcome at once.
struct zolSpaceGlide {
    unsigned int playback = 0; // the playback whose gains these are
    bool placed = false;       // mixed as a positioned voice this block
    int32_t level[2] = {0, 0}; // Q14 << 16, now
    int32_t step[2] = {0, 0};  // per frame, while frames remain
    int32_t target[2] = {0, 0}; // Q14
    unsigned int remaining = 0;
    uint32_t gain = 1u << 16;             // the outcome's distance and cone gain, for the virtual voices
    uint32_t pitch = zolSpaceUnityPitch; // the doppler pitch the voice's step holds

    // Sets out toward target over frames; snap lands there at once.
    void glideTo(const int32_t (&to)[2], unsigned int frames, bool snap) {
        for (int side = 0; side < 2; ++side) {
            target[side] = to[side];
            const int64_t distance = (static_cast<int64_t>(to[side]) << 16) - level[side];
            step[side] = snap ? 0 : static_cast<int32_t>(distance / static_cast<int64_t>(frames));
            if (snap) level[side] = to[side] << 16;
        }
        remaining = snap ? 0 : frames;
    }
    // One frame on.
    void advance() {
        if (remaining == 0) return;
        if (--remaining == 0) {
            level[0] = target[0] << 16;
            level[1] = target[1] << 16;
        } else {
            level[0] += step[0];
            level[1] += step[1];
        }
    }
};

// A step scaled by a Q16 pitch, exactly: (step x pitch) >> 16 for steps below 2^56 and pitches
// up to 2^24.
inline uint64_t zolSpacePitchedStep(uint64_t step, uint32_t pitch) {
    return (step >> 16) * pitch + (((step & 0xFFFF) * pitch) >> 16);
}

#endif

// Buses: mixes of voices that a host routes to them (beside their dry output on the master),
// each through an optional effect (echo or reverb), a gain and a ducker that follows another
// bus's input, added into the master's sums. Made at open for the count the host asked for,
// so that the mixer never allocates. Host threads write each bus's settings (relaxed atomics,
// zolBusCommands.cpp); the mixer is the one writer of everything else (zolBuses.cpp).
#ifndef ZOL_BUSES_HPP
#define ZOL_BUSES_HPP

#include <stdint.h>

#include <atomic>

#include "speaker/zolEcho.hpp"
#include "speaker/zolMixSubBlock.hpp"
#include "speaker/zolReverb.hpp"
#include "zolFilterState.hpp"

class zolChannel;

// What a bus's effect is.
enum zolBusEffect : unsigned int { zolBusPlain, zolBusEcho, zolBusReverb };

// One bus's settings as host threads publish them. Q12 gains (4096 is 1), Q24 ducking.
struct zolBusSettings {
    std::atomic<unsigned int> effect{zolBusPlain};
    std::atomic<int32_t> gain{4096};
    std::atomic<unsigned int> echoDelay{1};
    std::atomic<int32_t> echoFeedback{0};
    std::atomic<int32_t> echoDamping{0};
    std::atomic<int32_t> reverbFeedback[2][zolReverbCombs] = {};
    std::atomic<int32_t> reverbDamping{0};
    std::atomic<unsigned int> duckKey{0}; // the bus whose input ducks this one; 0: none
    std::atomic<int32_t> duckedGain{1 << 24};
    std::atomic<int32_t> duckAttackStep{1 << 24};  // per frame, on the way down
    std::atomic<int32_t> duckReleaseStep{1 << 24}; // per frame, on the way back up
    zolFilterPublished filter;                     // zolFilterPublish's hand-over
};

// A voice's route as its channel holds it (zolChannel::busSend): level Q12 in the low 16 bits,
// the bus (1..) in the next 8, and whether the dry output is left out.
struct zolBusRoute {
    unsigned int bus;
    int32_t level;
    bool dry;

    static constexpr unsigned int wetOnly = 1u << 24;
    static unsigned int pack(unsigned int bus, int32_t level, bool dry) {
        return static_cast<unsigned int>(level) | (bus << 16) | (dry ? 0 : wetOnly);
    }
    static zolBusRoute of(unsigned int packed) {
        return {(packed >> 16) & 0xFF, static_cast<int32_t>(packed & 0xFFFF), (packed & wetOnly) == 0};
    }
};

struct zolBus {
    zolBusSettings settings;
    zolEcho echo;
    zolReverb reverb;
    // The sub-block's input, the sends of every voice routed here, in 32-bit sums that move
    // into 64-bit ones before a send could outgrow what headroom is left (as the master's do);
    // zero between sub-blocks.
    int32_t input[2][zolMixSubBlockFrames];
    int64_t wideInput[2][zolMixSubBlockFrames];
    bool wide = false;
    uint32_t headroom = 0x7FFFFFFF;
    bool fed = false;              // a voice was sent here this sub-block
    unsigned int effectInUse = zolBusPlain;
    bool stale = false;            // the effect's lines hold an old tail: cleared before use
    unsigned int quietFrames = 0;  // frames since the bus last carried anything audible
    bool ringing = false;          // its effect's tail still sounds
    int32_t duckLevel = 1 << 24;   // the ducker's gain now, Q24
    int32_t keyPeak = 0;           // the largest magnitude of its key's input this sub-block
    zolFilterVoice filter{};       // the filter's glide and each side's history
};

struct zolBuses {
    // The most buses a speaker has.
    static constexpr unsigned int limit = 16;

    zolBus* buses = nullptr;
    unsigned int count = 0;
    // A routed voice's own sums for one sub-block, left then right; zero between uses.
    int32_t* voiceSums = nullptr;
    int32_t* effectIn = nullptr; // a bus's input narrowed for its effect, left then right
    int32_t* wet = nullptr;      // its effect's output, left then right
    unsigned int outputRate = 0;

    bool allocate(unsigned int busCount, unsigned int rate);
    void release();

    // The route of the channel's playback, if it goes to a bus that exists.
    bool routeOf(const zolChannel& channel, zolBusRoute& route) const;
    // After a routed voice rendered into voiceSums, at most bound in magnitude: adds them into
    // the master's sums (unless wet only) and, at the send level, into the bus's input; clears
    // them.
    void addSend(const zolBusRoute& route, uint32_t bound, unsigned int frames, bool stereo, int32_t* left,
                 int32_t* right);
    // True while a bus's tail may still sound after its last voice ended.
    bool ringing() const;
    // Runs every bus that was fed or still rings over frames and adds its output into the
    // master's sums, each after reserve(zolBusOutputBound).
    template <class Reserve>
    void mix(unsigned int frames, bool stereo, int32_t* left, int32_t* right, Reserve reserve);

private:
    // The bus's 32-bit input added into its 64-bit one, and cleared.
    static void widen(zolBus& bus, unsigned int frames, bool stereo);
    // Each ducked bus's keyPeak, before any input is used up.
    void measureKeys(unsigned int frames, bool stereo);
    // One bus's effect, gain and ducker over frames, added into left and right.
    void run(zolBus& bus, unsigned int frames, bool stereo, int32_t* left, int32_t* right);
    // The bus's filter over its narrowed input, in place: the largest output magnitude, 0 when
    // it has none.
    int32_t filter(zolBus& bus, unsigned int frames, bool stereo, int32_t* inLeft, int32_t* inRight);
    // The ducker of a bus that adds nothing, moved on by frames.
    static void glideDuck(zolBus& bus, unsigned int frames);
};

// The largest magnitude a bus adds to one sum of one frame: 4 x full scale at the bus's
// greatest gain, far above anything but a runaway effect.
constexpr int32_t zolBusOutputBound = 1 << 24;

template <class Reserve>
void zolBuses::mix(unsigned int frames, bool stereo, int32_t* left, int32_t* right, Reserve reserve) {
    measureKeys(frames, stereo);
    for (unsigned int b = 0; b < count; ++b) {
        zolBus& bus = buses[b];
        if (bus.fed || bus.ringing) {
            reserve(static_cast<uint32_t>(zolBusOutputBound));
            run(bus, frames, stereo, left, right);
        } else {
            glideDuck(bus, frames);
        }
    }
}

#endif

#include "zolSoundChannel.hpp"

#include "zolSpeaker.hpp"
#include "platform/zolSystem.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

zolSoundChannel::zolSoundChannel()
    : sampleData(nullptr), step(0), cursor(0), end(0), is8Bit(true), isStereo(false) {}

zolSoundChannel::~zolSoundChannel() {}

zolSoundChannel::zolSoundChannel(const zolSoundChannel& other)
    : zolChannel(other), sampleData(other.sampleData.load(relaxed)), step(other.step),
      cursor(other.cursor.load(relaxed)), end(other.end.load(relaxed)), is8Bit(other.is8Bit.load(relaxed)),
      isStereo(other.isStereo.load(relaxed)) {}

zolSoundChannel& zolSoundChannel::operator=(const zolSoundChannel& other) {
    zolChannel::operator=(other);
    sampleData.store(other.sampleData.load(relaxed), relaxed);
    step = other.step;
    cursor.store(other.cursor.load(relaxed), relaxed);
    end.store(other.end.load(relaxed), relaxed);
    is8Bit.store(other.is8Bit.load(relaxed), relaxed);
    isStereo.store(other.isStereo.load(relaxed), relaxed);
    return *this;
}

void zolSoundChannel::volume(unsigned int v) {
    if (v > 64) v = 64;
    volumeLevel.store(v, relaxed);
    mixVolume.store((v * owner->volumeSounds()) >> 6, relaxed);
}

void zolSoundChannel::fadein(unsigned int ms) {
    for (unsigned int step = 0; step <= 64; ++step) {
        volumeLevel.store(step, relaxed);
        mixVolume.store((step * owner->volumeSounds()) >> 6, relaxed);
        if (step < 30) zolSleepMs(ms);
    }
}

void zolSoundChannel::fadeout(unsigned int) {
    const unsigned int level = owner->volumeSounds();
    unsigned int a = static_cast<unsigned int>(volumeLevel.load(relaxed) * (2.0 / 3.0));
    if (a > 64) a = 64;
    volumeLevel.store(a, relaxed);
    mixVolume.store((a * level) >> 6, relaxed);
    const unsigned int b = a >> 1;
    volumeLevel.store(b, relaxed);
    mixVolume.store((b * level) >> 6, relaxed);
    const unsigned int c = b / 3;
    volumeLevel.store(c, relaxed);
    mixVolume.store((c * level) >> 6, relaxed);

    // Keep the last 4096 units playing; a shorter sound wraps past its end and stops.
    // The format is read under the lock, since another host thread may be starting a sound here.
    zolDriver* driver = owner->driver;
    driver->enterCriticalSection();
    const unsigned int shift = positionShift();
    const unsigned int units = end.load(relaxed) >> shift;
    cursor.store((units - 4096u) << shift, relaxed);
    driver->leaveCriticalSection();
}

unsigned int zolSoundChannel::positionShift() const {
    return (is8Bit.load(relaxed) ? 8u : 9u) + (isStereo.load(relaxed) ? 1u : 0u);
}

void zolSoundChannel::position(unsigned int p) {
    zolDriver* driver = owner->driver;
    driver->enterCriticalSection();
    cursor.store(p << positionShift(), relaxed);
    driver->leaveCriticalSection();
}

unsigned int zolSoundChannel::position() { return cursor.load(relaxed) >> positionShift(); }

unsigned int zolSoundChannel::length() { return end.load(relaxed) >> positionShift(); }

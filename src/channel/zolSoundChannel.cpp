#include "zolSoundChannel.hpp"

#include "channel/zolVolumeScale.hpp"
#include "platform/zolSystem.hpp"
#include "speaker/zolVirtualVoices.hpp"
#include "speaker/zolBiquad.hpp"
#include "zolDriver.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

zolSoundChannel::zolSoundChannel()
    : sampleData(nullptr), step(0), cursor(0), end(0), loopStart(0), loopEnd(0), is8Bit(true), isStereo(false),
      filterNews(false), filtering(false), sound(nullptr), fine(), space(nullptr), filterSlot(nullptr) {}

zolSoundChannel::~zolSoundChannel() {}

zolSoundChannel::zolSoundChannel(const zolSoundChannel& other)
    : zolChannel(other), sampleData(other.sampleData.load(relaxed)), step(other.step),
      cursor(other.cursor.load(relaxed)), end(other.end.load(relaxed)), loopStart(other.loopStart.load(relaxed)),
      loopEnd(other.loopEnd.load(relaxed)), is8Bit(other.is8Bit.load(relaxed)), isStereo(other.isStereo.load(relaxed)),
      filterNews(other.filterNews.load(relaxed)), filtering(other.filtering), sound(other.sound), fine(other.fine),
      space(nullptr), filterSlot(nullptr) {}

zolSoundChannel& zolSoundChannel::operator=(const zolSoundChannel& other) {
    zolChannel::operator=(other);
    sampleData.store(other.sampleData.load(relaxed), relaxed);
    step = other.step;
    cursor.store(other.cursor.load(relaxed), relaxed);
    end.store(other.end.load(relaxed), relaxed);
    loopStart.store(other.loopStart.load(relaxed), relaxed);
    loopEnd.store(other.loopEnd.load(relaxed), relaxed);
    is8Bit.store(other.is8Bit.load(relaxed), relaxed);
    isStereo.store(other.isStereo.load(relaxed), relaxed);
    filterNews.store(other.filterNews.load(relaxed), relaxed);
    filtering = other.filtering;
    sound = other.sound;
    fine = other.fine;
    // The slot stays this channel's own; what it holds follows the playback.
    if (filterSlot && other.filterSlot) {
        zolFilterCopy(filterSlot->shared, other.filterSlot->shared);
        filterSlot->voice = other.filterSlot->voice;
    }
    return *this;
}

int zolSoundChannel::filter(const zolFilter& settings) {
    if (!filterSlot) return ZOL_ERROR_NOT_OPEN;
    zolBiquadCoefficients coefficients;
    const int result = zolBiquadDesign(settings, outputRate, coefficients);
    if (result == ZOL_OK) publishFilter(coefficients, settings.type != ZOL_FILTER_NONE);
    return result;
}

void zolSoundChannel::publishFilter(const zolBiquadCoefficients& coefficients, bool on) {
    zolFilterPublish(filterSlot->shared, coefficients, on);
    filterNews.store(true, relaxed); // after the set: the mixer that clears it finds the set
}

void zolSoundChannel::applyVolume(unsigned int level, unsigned int group) {
    volumeLevel.store(level, relaxed);
    mixVolume.store(zolScaleVolume(level, group), relaxed);
    noteSteered();
}

void zolSoundChannel::volume(unsigned int v) {
    const bool held = holdForVolume();
    applyVolume(v > 64 ? 64 : v, groupVolume->load(relaxed));
    if (held) mixLock->leaveCriticalSection();
}

void zolSoundChannel::fadein(unsigned int ms) {
    endRampForSetter();
    for (unsigned int step = 0; step <= 64; ++step) {
        applyVolume(step, groupVolume->load(relaxed));
        if (step < 30) zolSleepMs(ms);
    }
}

void zolSoundChannel::fadeout(unsigned int) {
    endRampForSetter();
    const unsigned int group = groupVolume->load(relaxed);
    unsigned int a = static_cast<unsigned int>(volumeLevel.load(relaxed) * (2.0 / 3.0));
    if (a > 64) a = 64;
    applyVolume(a, group);
    const unsigned int b = a >> 1;
    applyVolume(b, group);
    const unsigned int c = b / 3;
    applyVolume(c, group);

    // Keep the last 4096 units playing; a shorter sound wraps past its end and stops.
    // The format is read under the lock, since another host thread may be starting a sound here.
    mixLock->enterCriticalSection();
    const unsigned int shift = positionShift();
    const unsigned int units = end.load(relaxed) >> shift;
    cursor.store((units - 4096u) << shift, relaxed);
    noteMoved();
    mixLock->leaveCriticalSection();
}

unsigned int zolSoundChannel::positionShift() const {
    return (is8Bit.load(relaxed) ? 8u : 9u) + (isStereo.load(relaxed) ? 1u : 0u);
}

void zolSoundChannel::position(unsigned int p) {
    mixLock->enterCriticalSection();
    cursor.store(p << positionShift(), relaxed);
    noteMoved();
    mixLock->leaveCriticalSection();
}

unsigned int zolSoundChannel::position() {
    if (!virtualVoices || !virtualVoices->isStill(voiceIndex)) return cursor.load(relaxed) >> positionShift();
    // A still virtual voice's cursor is where the mixer left it; where it is now follows from
    // the frames mixed since, read under the lock.
    mixLock->enterCriticalSection();
    const zolVoiceMotion* const motion = virtualVoices->stillMotion(voiceIndex, playback.load(relaxed));
    uint32_t now = cursor.load(relaxed);
    if (motion) {
        const uint64_t at = virtualVoices->positionNow(*motion);
        now = static_cast<uint32_t>(motion->fine ? at >> 24 : at);
    }
    mixLock->leaveCriticalSection();
    return now >> positionShift();
}

unsigned int zolSoundChannel::length() { return end.load(relaxed) >> positionShift(); }

#include "zolChannel.hpp"


#include "platform/zolSystem.hpp"
#include "util/zolPlaybackRate.hpp"
#include "zolDriver.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

zolChannel::zolChannel()
    : mixLock(nullptr), groupVolume(nullptr), volumeLevel(0), mixVolume(0), panPosition(128), looping(false),
      playState(stateStopped), baseRate(0), playFrequency(0), rateChanged(true), playSpeed(128), playback(0), priority(0) {}

zolChannel::~zolChannel() {}

zolChannel::zolChannel(const zolChannel& other)
    : mixLock(other.mixLock), groupVolume(other.groupVolume), volumeLevel(other.volumeLevel.load(relaxed)),
      mixVolume(other.mixVolume.load(relaxed)), panPosition(other.panPosition.load(relaxed)),
      looping(other.looping.load(relaxed)), playState(other.playState.load(relaxed)),
      baseRate(other.baseRate.load(relaxed)), playFrequency(other.playFrequency.load(relaxed)),
      rateChanged(other.rateChanged.load(relaxed)), playSpeed(other.playSpeed.load(relaxed)),
      playback(other.playback.load(relaxed)), priority(other.priority) {}

zolChannel& zolChannel::operator=(const zolChannel& other) {
    mixLock = other.mixLock;
    groupVolume = other.groupVolume;
    volumeLevel.store(other.volumeLevel.load(relaxed), relaxed);
    mixVolume.store(other.mixVolume.load(relaxed), relaxed);
    panPosition.store(other.panPosition.load(relaxed), relaxed);
    looping.store(other.looping.load(relaxed), relaxed);
    playState.store(other.playState.load(relaxed), relaxed);
    baseRate.store(other.baseRate.load(relaxed), relaxed);
    playFrequency.store(other.playFrequency.load(relaxed), relaxed);
    rateChanged.store(other.rateChanged.load(relaxed), relaxed);
    playSpeed.store(other.playSpeed.load(relaxed), relaxed);
    playback.store(other.playback.load(relaxed), relaxed);
    priority = other.priority;
    return *this;
}

void zolChannel::play(bool startPaused) {
    playState.store(startPaused ? statePaused : 0, relaxed);
}

void zolChannel::stop() {
    if (mixLock) mixLock->enterCriticalSection();
    markStopped();
    if (mixLock) mixLock->leaveCriticalSection();
}

void zolChannel::markStopped() { playState.store(stateStopped, relaxed); }

void zolChannel::pause() {
    unsigned char state = playState.load(relaxed);
    while (!(state & stateStopped) &&
           !playState.compare_exchange_weak(state, static_cast<unsigned char>(state | statePaused), relaxed)) {
    }
}

void zolChannel::resume() {
    unsigned char state = playState.load(relaxed);
    while (!(state & stateStopped) &&
           !playState.compare_exchange_weak(state, static_cast<unsigned char>(state & ~statePaused), relaxed)) {
    }
}

bool zolChannel::isFree() const { return playState.load(relaxed) == stateStopped; }

bool zolChannel::playing() const { return playState.load(relaxed) == 0; }

bool zolChannel::paused() const { return (playState.load(relaxed) & statePaused) != 0; }

void zolChannel::volume(unsigned int v) { volumeLevel.store(v > 64 ? 64 : v, relaxed); }

unsigned int zolChannel::volume() const { return mixVolume.load(relaxed); }

void zolChannel::pan(unsigned int p) { panPosition.store(p > 255 ? 255 : p, relaxed); }

unsigned int zolChannel::pan() const { return panPosition.load(relaxed); }

void zolChannel::loop(bool on) { looping.store(on, relaxed); }

bool zolChannel::loop() const { return looping.load(relaxed); }

void zolChannel::frequency(unsigned int hz) {
    playSpeed.store(zolSpeedOfFrequency(hz, baseRate.load(relaxed)), relaxed);
    playFrequency.store(hz, relaxed);
    rateChanged.store(true, relaxed);
}

unsigned int zolChannel::frequency() const { return playFrequency.load(relaxed); }

void zolChannel::speed(unsigned int s) {
    playSpeed.store(s, relaxed);
    playFrequency.store(zolFrequencyOfSpeed(s, baseRate.load(relaxed)), relaxed);
    rateChanged.store(true, relaxed);
}

unsigned int zolChannel::speed() const { return playSpeed.load(relaxed); }

void zolChannel::fadein(unsigned int ms) {
    // Writes the stored volume only, not through the setter: mixVolume stays as it was.
    for (unsigned int step = 1; step <= 64; ++step) {
        volumeLevel.store(step, relaxed);
        if (ms != 0 && step < 30) zolSleepMs(ms);
    }
}

void zolChannel::fadeout(unsigned int) { volumeLevel.store(volumeLevel.load(relaxed) / 24, relaxed); }

void zolChannel::position(unsigned int) {}

unsigned int zolChannel::position() { return 0; }

unsigned int zolChannel::length() { return 0; }

unsigned int zolChannel::playbackId() const { return playback.load(relaxed); }

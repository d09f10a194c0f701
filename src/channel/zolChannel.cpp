#include "zolChannel.hpp"


#include "platform/zolSystem.hpp"
#include "speaker/zolRampSteps.hpp"
#include "speaker/zolVirtualVoices.hpp"
#include "util/zolPlaybackRate.hpp"
#include "zolConstants.h"
#include "zolDriver.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

zolChannel::zolChannel()
    : mixLock(nullptr), virtualVoices(nullptr), voiceIndex(0), groupVolume(nullptr), groupFading(nullptr), outputRate(0), volumeLevel(0), mixVolume(0), panPosition(128), looping(false),
      playState(stateStopped), baseRate(0), playFrequency(0), rateChanged(true), playSpeed(128), playback(0), priority(0), ramp(),
      ramping(false), stopReason(ZOL_EVENT_STOPPED), busSend(0) {}

zolChannel::~zolChannel() {}

zolChannel::zolChannel(const zolChannel& other)
    : mixLock(other.mixLock), virtualVoices(nullptr), voiceIndex(0), groupVolume(other.groupVolume), groupFading(other.groupFading),
      outputRate(other.outputRate), volumeLevel(other.volumeLevel.load(relaxed)),
      mixVolume(other.mixVolume.load(relaxed)), panPosition(other.panPosition.load(relaxed)),
      looping(other.looping.load(relaxed)), playState(other.playState.load(relaxed)),
      baseRate(other.baseRate.load(relaxed)), playFrequency(other.playFrequency.load(relaxed)),
      rateChanged(other.rateChanged.load(relaxed)), playSpeed(other.playSpeed.load(relaxed)),
      playback(other.playback.load(relaxed)), priority(other.priority), ramp(other.ramp),
      ramping(other.ramping.load(relaxed)), stopReason(other.stopReason), busSend(other.busSend.load(relaxed)) {}

zolChannel& zolChannel::operator=(const zolChannel& other) {
    mixLock = other.mixLock;
    groupVolume = other.groupVolume;
    groupFading = other.groupFading;
    outputRate = other.outputRate;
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
    ramp = other.ramp;
    ramping.store(other.ramping.load(relaxed), relaxed);
    stopReason = other.stopReason;
    busSend.store(other.busSend.load(relaxed), relaxed);
    return *this;
}

void zolChannel::play(bool startPaused) {
    playState.store(startPaused ? statePaused : 0, relaxed);
}

void zolChannel::beginPlayback(unsigned int id, unsigned int rate, unsigned int frequency, unsigned int speed,
                               unsigned int level, unsigned int group, bool startPaused) {
    playback.store(id, relaxed);
    baseRate.store(rate, relaxed);
    playFrequency.store(frequency, relaxed);
    playSpeed.store(speed, relaxed);
    rateChanged.store(true, relaxed);
    stopRamp();
    stopReason = ZOL_EVENT_STOPPED;
    busSend.store(0, relaxed);
    applyVolume(level, group);
    play(startPaused);
}

void zolChannel::runRamp(const zolVolumeRamp& fade) {
    ramp = fade;
    ramping.store(true, relaxed);
    noteSteered();
}

void zolChannel::stopRamp() { ramping.store(false, relaxed); }

void zolChannel::stop() {
    if (mixLock) mixLock->enterCriticalSection();
    markStopped();
    if (mixLock) mixLock->leaveCriticalSection();
}

void zolChannel::markStopped() {
    playState.store(stateStopped, relaxed);
    noteSteered();
}

void zolChannel::noteSteered() {
    if (virtualVoices) virtualVoices->noteSteered(voiceIndex);
}

void zolChannel::noteMoved() {
    if (virtualVoices) virtualVoices->noteMoved(voiceIndex);
}

void zolChannel::pause() {
    unsigned char state = playState.load(relaxed);
    while (!(state & stateStopped) &&
           !playState.compare_exchange_weak(state, static_cast<unsigned char>(state | statePaused), relaxed)) {
    }
    noteSteered();
}

void zolChannel::resume() {
    unsigned char state = playState.load(relaxed);
    while (!(state & stateStopped) &&
           !playState.compare_exchange_weak(state, static_cast<unsigned char>(state & ~statePaused), relaxed)) {
    }
    noteSteered();
}

bool zolChannel::isFree() const { return playState.load(relaxed) == stateStopped; }

bool zolChannel::playing() const { return playState.load(relaxed) == 0; }

bool zolChannel::paused() const { return (playState.load(relaxed) & statePaused) != 0; }

void zolChannel::volume(unsigned int v) {
    const bool held = holdForVolume();
    zolChannel::applyVolume(v > 64 ? 64 : v, 0);
    if (held) mixLock->leaveCriticalSection();
}

void zolChannel::applyVolume(unsigned int level, unsigned int) { volumeLevel.store(level, relaxed); }

bool zolChannel::holdForVolume() {
    // While the mixer moves this level or its group's, a plain store could be overwritten by
    // its next step; between two of its passes the store stands.
    if (!ramping.load(relaxed) && !(groupFading && groupFading->load(relaxed))) return false;
    mixLock->enterCriticalSection();
    stopRamp();
    return true;
}

void zolChannel::endRampForSetter() {
    if (!ramping.load(relaxed)) return;
    mixLock->enterCriticalSection();
    stopRamp();
    mixLock->leaveCriticalSection();
}

void zolChannel::fadeTo(unsigned int v, unsigned int ms) { startRamp(v > 64 ? 64 : v, ms, 0); }

void zolChannel::stopAfter(unsigned int ms) { startRamp(0, ms, ZOL_EVENT_FADED); }

void zolChannel::startRamp(unsigned int target, unsigned int ms, unsigned int endReason) {
    mixLock->enterCriticalSection();
    if (!(playState.load(relaxed) & stateStopped)) {
        const unsigned int frames = zolRampFrames(ms, outputRate);
        if (frames == 0) {
            stopRamp();
            applyVolume(target, groupVolume->load(relaxed));
            if (endReason) {
                // The mixer reports it with this reason at its next look.
                stopReason = endReason;
                markStopped();
            }
        } else {
            runRamp(zolVolumeRamp{volumeLevel.load(relaxed), target, frames, 0, endReason, 0});
        }
    }
    mixLock->leaveCriticalSection();
}

unsigned int zolChannel::volume() const { return mixVolume.load(relaxed); }

void zolChannel::pan(unsigned int p) { panPosition.store(p > 255 ? 255 : p, relaxed); }

unsigned int zolChannel::pan() const { return panPosition.load(relaxed); }

void zolChannel::loop(bool on) {
    looping.store(on, relaxed);
    noteSteered();
}

bool zolChannel::loop() const { return looping.load(relaxed); }

void zolChannel::frequency(unsigned int hz) {
    playSpeed.store(zolSpeedOfFrequency(hz, baseRate.load(relaxed)), relaxed);
    playFrequency.store(hz, relaxed);
    rateChanged.store(true, relaxed);
    noteSteered();
}

unsigned int zolChannel::frequency() const { return playFrequency.load(relaxed); }

void zolChannel::speed(unsigned int s) {
    playSpeed.store(s, relaxed);
    playFrequency.store(zolFrequencyOfSpeed(s, baseRate.load(relaxed)), relaxed);
    rateChanged.store(true, relaxed);
    noteSteered();
}

unsigned int zolChannel::speed() const { return playSpeed.load(relaxed); }

void zolChannel::fadein(unsigned int ms) {
    endRampForSetter();
    // Writes the stored volume only, not through the setter: mixVolume stays as it was.
    for (unsigned int step = 1; step <= 64; ++step) {
        volumeLevel.store(step, relaxed);
        if (ms != 0 && step < 30) zolSleepMs(ms);
    }
}

void zolChannel::fadeout(unsigned int) {
    endRampForSetter();
    volumeLevel.store(volumeLevel.load(relaxed) / 24, relaxed);
}

void zolChannel::position(unsigned int) {}

unsigned int zolChannel::position() { return 0; }

unsigned int zolChannel::length() { return 0; }

unsigned int zolChannel::playbackId() const { return playback.load(relaxed); }

// The idle pause: after the output has been silent for the time the host set, the waveform
// driver stops its device and its refill thread sleeps until a playback or a fade starts.
#include "zolSpeaker.hpp"

#include "speaker/zolSpeakerState.hpp"
#include "zolWinMM.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

bool anyBitSet(const unsigned long long* bits, unsigned int count) {
    for (unsigned int w = 0; w < (count + 63) / 64; ++w)
        if (bits[w]) return true;
    return false;
}
} // namespace

void zolSpeaker::idleSuspend(unsigned int ms) {
    if (!state) return;
    state->idleSuspendMs.store(ms, relaxed);
    if (!opened) return;
    state->armIdleSuspend();
    if (ms != 0) return;
    driver->enterCriticalSection();
    state->wakeOutput();
    driver->leaveCriticalSection();
}

unsigned int zolSpeaker::idleSuspend() const { return state ? state->idleSuspendMs.load(relaxed) : 0; }

// The mix runs a ring ahead of what is heard: once it has been silent for the idle time plus
// the ring, every queued block is silent too and the output has been silent for the idle time.
void zolSpeakerState::armIdleSuspend() {
    const unsigned long long ms = idleSuspendMs.load(relaxed);
    unsigned long long frames = 0;
    if (ms != 0 && pacedDriver) frames = (ms + pacedDriver->bufferLength()) * speaker.outputRate / 1000 + 1;
    idleAfterFrames.store(frames > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(frames), relaxed);
}

// A paused channel, a voice fading out and a group fade keep the output going: each of them
// still plays, or will, without a new command.
void zolSpeakerState::countSilence(unsigned int frames) {
    const unsigned int after = idleAfterFrames.load(relaxed);
    if (after == 0) return;
    if (soundsFade.active() || musicsFade.active() || anyBitSet(soundWatched, soundVoiceCount()) ||
        anyBitSet(musicEndPending, speaker.musicChannelCount)) {
        silentFrames = 0;
        return;
    }
    silentFrames = after - silentFrames > frames ? silentFrames + frames : after;
    if (silentFrames < after) return;
    silentFrames = 0;
    pacedDriver->idleAfterThisBlock();
}

void zolSpeakerState::wakeOutput() {
    if (pacedDriver) pacedDriver->wakeFromIdle();
}

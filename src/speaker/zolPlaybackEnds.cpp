// Playback ids and the events of ended playbacks: every producer runs under the driver's
// lock, host threads drain the queue.
#include "zolSpeaker.hpp"

#include "speaker/zolEventQueue.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolMusicChannel.hpp"
#include "zolSoundChannel.hpp"

namespace {
bool takeBit(unsigned long long* bits, unsigned int index) {
    unsigned long long& word = bits[index / 64];
    const unsigned long long bit = 1ull << (index % 64);
    const bool was = (word & bit) != 0;
    word &= ~bit;
    return was;
}

void setBit(unsigned long long* bits, unsigned int index) { bits[index / 64] |= 1ull << (index % 64); }
} // namespace

void zolSpeakerState::noteSoundStarted(unsigned int index) {
    wakeOutput();
    setBit(soundWatched, index);
    setBit(soundWatchedWords, index / 64);
    virtualVoices.noteSteered(index); // a new voice to choose among
    // A hidden voice plays out a playback that was reported when it left its channel.
    if (index < speaker.soundChannelCount) setBit(soundEndPending, index);
}

void zolSpeakerState::noteMusicStarted(unsigned int index) {
    wakeOutput();
    setBit(musicEndPending, index);
}

unsigned int zolSpeakerState::nextPlaybackId() {
    if (++lastPlaybackId == 0) lastPlaybackId = 1;
    return lastPlaybackId;
}

void zolSpeakerState::soundEnded(unsigned int index, unsigned int reason) {
    if (index >= speaker.soundChannelCount || !takeBit(soundEndPending, index)) return;
    zolSoundChannel& channel = speaker.soundChannels[index];
    channel.stopRamp();
    pushEnded(channel, static_cast<int>(speaker.musicChannelCount + index), reason, channel.sound, nullptr);
}

void zolSpeakerState::musicEnded(unsigned int index, unsigned int reason) {
    if (!takeBit(musicEndPending, index)) return;
    zolMusicChannel& channel = speaker.musicChannels[index];
    channel.stopRamp();
    pushEnded(channel, static_cast<int>(index), reason, nullptr, channel.music);
}

void zolSpeakerState::pushEnded(const zolChannel& channel, int eventChannel, unsigned int reason,
                                const zolSound* sound, const zolMusic* music) {
    zolEvent event;
    event.channel = eventChannel;
    event.playbackId = channel.playback.load(std::memory_order_relaxed);
    event.reason = reason;
    event.dropped = 0;
    event.sound = sound;
    event.music = music;
    events->push(event);
}

bool zolSpeaker::nextEvent(zolEvent& event) { return state && state->events && state->events->pop(event); }

unsigned long long zolSpeaker::droppedEvents() const {
    return state && state->events ? state->events->droppedTotal() : 0;
}

bool zolSpeaker::waitEvent(zolEvent& event, unsigned int timeoutMs) {
    return state && state->events && state->events->wait(event, timeoutMs);
}

intptr_t zolSpeaker::eventHandle() { return state && state->events ? state->events->handle() : -1; }

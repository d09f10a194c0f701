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

void zolSpeaker::noteSoundStarted(unsigned int index) {
    setBit(state->soundWatched, index);
    // A hidden voice plays out a playback that was reported when it left its channel.
    if (index < soundChannelCount) setBit(state->soundEndPending, index);
}

void zolSpeaker::noteMusicStarted(unsigned int index) { setBit(state->musicEndPending, index); }

unsigned int zolSpeaker::nextPlaybackId() {
    if (++lastPlaybackId == 0) lastPlaybackId = 1;
    return lastPlaybackId;
}

void zolSpeaker::soundEnded(unsigned int index, unsigned int reason) {
    if (index >= soundChannelCount || !takeBit(state->soundEndPending, index)) return;
    zolSoundChannel& channel = soundChannels[index];
    channel.stopRamp();
    pushEnded(channel, static_cast<int>(musicChannelCount + index), reason, channel.sound, nullptr);
}

void zolSpeaker::musicEnded(unsigned int index, unsigned int reason) {
    if (!takeBit(state->musicEndPending, index)) return;
    zolMusicChannel& channel = musicChannels[index];
    channel.stopRamp();
    pushEnded(channel, static_cast<int>(index), reason, nullptr, channel.music);
}

void zolSpeaker::pushEnded(const zolChannel& channel, int eventChannel, unsigned int reason, const zolSound* sound,
                           const zolMusic* music) {
    zolEvent event;
    event.channel = eventChannel;
    event.playbackId = channel.playback.load(std::memory_order_relaxed);
    event.reason = reason;
    event.dropped = 0;
    event.sound = sound;
    event.music = music;
    events->push(event);
}

bool zolSpeaker::nextEvent(zolEvent& event) { return events && events->pop(event); }

unsigned long long zolSpeaker::droppedEvents() const { return events ? events->droppedTotal() : 0; }

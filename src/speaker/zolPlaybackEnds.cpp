// Playback ids and the events of ended playbacks: every producer runs under the driver's
// lock, host threads drain the queue.
#include "zolSpeaker.hpp"

#include "speaker/zolEventQueue.hpp"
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
} // namespace

void zolSpeaker::noteMusicStarted(unsigned int index) { musicStarted[index / 64] |= 1ull << (index % 64); }

unsigned int zolSpeaker::nextPlaybackId() {
    if (++lastPlaybackId == 0) lastPlaybackId = 1;
    return lastPlaybackId;
}

void zolSpeaker::soundEnded(unsigned int index, unsigned int reason) {
    // A hidden voice's playback was reported when it left its channel.
    if (!takeBit(soundStarted, index) || index >= soundChannelCount) return;
    zolSoundChannel& channel = soundChannels[index];
    pushEnded(channel, static_cast<int>(musicChannelCount + index), reason, channel.sound, nullptr);
}

void zolSpeaker::musicEnded(unsigned int index, unsigned int reason) {
    if (!takeBit(musicStarted, index)) return;
    zolMusicChannel& channel = musicChannels[index];
    pushEnded(channel, static_cast<int>(index), reason, nullptr, channel.music);
}

void zolSpeaker::pushEnded(zolChannel& channel, int eventChannel, unsigned int reason, const zolSound* sound,
                           const zolMusic* music) {
    channel.ramping.store(false, std::memory_order_relaxed);
    // A stop someone else made: the host's, or one a zero-length stopAfter made.
    if (reason == ZOL_EVENT_STOPPED) reason = channel.stopReason;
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

bool zolSpeaker::waitEvent(zolEvent& event, unsigned int timeoutMs) { return events && events->wait(event, timeoutMs); }

intptr_t zolSpeaker::eventHandle() { return events ? events->handle() : -1; }

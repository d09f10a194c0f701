// Streams on music channels: binding a stream to a channel and its feeder, and taking it off.
#include <new>

#include "asset/zolStreamState.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "speaker/zolStreamFeeder.hpp"
#include "zolMusicChannel.hpp"
#include "zolStream.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
// Rings hold under 2^23 frames, so that every position within one fits a 24.8 cursor.
const unsigned int mostRingFrames = 1u << 22;

// Twice the output's buffering at the stream's rate, and two feeds more, so that the feeder's
// period and one late pass go unheard.
unsigned int ringFramesFor(unsigned int streamRate, int bufferMs) {
    const uint64_t buffered = static_cast<uint64_t>(streamRate) * static_cast<unsigned int>(bufferMs > 0 ? bufferMs : 0) / 1000;
    uint64_t frames = 2 * buffered + 2 * zolStreamFeedFrames;
    if (frames < 4 * zolStreamFeedFrames) frames = 4 * zolStreamFeedFrames;
    return frames < mostRingFrames ? static_cast<unsigned int>(frames) : mostRingFrames;
}
} // namespace

void zolStreamUnbind(zolStreamState& stream) { zolSpeakerState::unbindStream(stream); }

void zolSpeakerState::unbindStream(zolStreamState& stream) {
    zolStreamFeeder* const feeder = stream.feeder.load();
    if (!feeder) return;
    feeder->lock.enter();
    // Another speaker's feeder can never take it meanwhile: it is taken from this one first.
    if (stream.feeder.load() != feeder) {
        feeder->lock.leave();
        return;
    }
    zolSpeaker& speaker = feeder->owner.speaker;
    zolMusicChannel& channel = speaker.musicChannels[stream.channel];
    speaker.driver->enterCriticalSection();
    if (channel.stream.load(relaxed) == &stream) {
        const bool stopped = channel.playState.load(relaxed) & zolChannel::stateStopped;
        feeder->owner.musicEnded(stream.channel, stopped ? channel.stopReason : ZOL_EVENT_STOPPED);
        channel.markStopped();
        channel.stream.store(nullptr, relaxed);
    }
    speaker.driver->leaveCriticalSection();
    if (feeder->fed[stream.channel] == &stream) feeder->fed[stream.channel] = nullptr;
    stream.feeder = nullptr;
    feeder->lock.leave();
}

bool zolStreamSeek(zolStreamFeeder& feeder, zolMusicChannel& channel, uint64_t frame) {
    return zolSpeakerState::seekStream(feeder, channel, frame);
}

bool zolSpeakerState::seekStream(zolStreamFeeder& feeder, zolMusicChannel& channel, uint64_t frame) {
    // The feeder's lock keeps its passes off the decoder and the stream it feeds the channel
    // from being unloaded; the decoding is done before the driver's lock is taken, so that the
    // mixer waits only for the copy into the ring.
    feeder.lock.enter();
    zolSpeaker& speaker = feeder.owner.speaker;
    zolStreamState* const stream = feeder.fed[&channel - speaker.musicChannels];
    speaker.driver->enterCriticalSection();
    const bool plays = stream && channel.stream.load(relaxed) == stream;
    speaker.driver->leaveCriticalSection();
    if (plays) {
        const uint64_t target = stream->seekTarget(frame);
        uint64_t first = 0;
        unsigned int got = 0;
        const bool ends = stream->decodeFrom(target, &first, &got);
        speaker.driver->enterCriticalSection();
        if (channel.stream.load(relaxed) == stream) stream->restartAt(first, target, got, ends);
        speaker.driver->leaveCriticalSection();
    }
    feeder.lock.leave();
    if (plays) feeder.wake();
    return plays;
}

void zolSpeaker::feedStreams() {
    if (zolStreamFeeder* feeder = opened ? state->feeder.load() : nullptr) feeder->feedAll();
}

int zolSpeaker::playStream(zolStream* stream, unsigned int flags) {
    if (!opened) return zolRefuseClosed(state);
    if (!stream || !stream->state) return state->refuse("stream not loaded");
    zolStreamState& played = *stream->state;
    if (!state->feeder.load()) {
        zolStreamFeeder* made = zolStreamFeeder::create(*state, musicChannelCount);
        if (!made) return state->refuse("no memory or thread for the stream feeder");
        zolStreamFeeder* none = nullptr;
        if (!state->feeder.compare_exchange_strong(none, made)) delete made;
    }
    zolStreamFeeder& feeder = *state->feeder.load();

    // Its last playback ends first, so that nothing reads the ring made here.
    zolStreamUnbind(played);
    const unsigned int frames = ringFramesFor(played.rate, bufferLengthInForce());
    if (!played.ring.allocate(frames, played.channels))
        return state->refuse("no memory for the stream's ring");
    if (played.rewind() != 0) return state->refuse("stream cannot seek to its start");
    played.fill(zolStreamFeedFrames);

    feeder.lock.enter();
    driver->enterCriticalSection();
    const int chosen = state->chooseMusicChannel(flags);
    if (chosen < 0) {
        driver->leaveCriticalSection();
        feeder.lock.leave();
        return ZOL_ERROR_REFUSED;
    }
    const unsigned int index = static_cast<unsigned int>(chosen);
    zolMusicChannel& channel = musicChannels[index];
    state->musicEnded(index, channel.stopReason); // stopped by a host thread, not yet seen by the mixer
    channel.music = nullptr;
    channel.moduleData.store(nullptr, relaxed);
    channel.trackCount.store(0, relaxed);
    channel.songLength.store(0, relaxed);
    channel.replaying = false;
    channel.stream.store(&played, relaxed);
    // Released: position(p) on another host thread uses the feeder without the lock.
    channel.feeder.store(&feeder, std::memory_order_release);
    channel.pan(128);
    channel.beginPlayback(state->nextPlaybackId(), played.rate, played.rate, 128, 64,
                          volumeMusicsLevel.load(relaxed), (flags & ZOL_PLAY_PAUSED) != 0);
    state->noteMusicStarted(index);
    // A stream the channel fed before no longer plays there.
    if (zolStreamState* before = feeder.fed[index]) before->feeder = nullptr;
    feeder.fed[index] = &played;
    played.feeder = &feeder;
    played.channel = index;
    played.playbackId = channel.playbackId();
    driver->leaveCriticalSection();
    feeder.lock.leave();
    feeder.wake();
    return static_cast<int>(index);
}

// A speaker's one feeder thread: made at its first playStream, ended at close. Every few
// milliseconds, or when woken, it tops up the ring of each stream that a music channel plays,
// so that the mixer only ever reads decoded frames.
#ifndef ZOL_SPEAKER_STREAM_FEEDER_HPP
#define ZOL_SPEAKER_STREAM_FEEDER_HPP

#include <stdint.h>

#include <atomic>

#include "platform/zolLock.hpp"

struct zolStreamState;
struct zolSpeakerState;
struct zolThread;
struct zolEvent;
class zolMusicChannel;

class zolStreamFeeder {
public:
    // For a speaker with channels music channels; null when no thread or memory could be had.
    static zolStreamFeeder* create(zolSpeakerState& owner, unsigned int channels);
    // Ends the thread; the streams it fed are left unbound.
    ~zolStreamFeeder();
    zolStreamFeeder(const zolStreamFeeder&) = delete;
    zolStreamFeeder& operator=(const zolStreamFeeder&) = delete;

    void wake();
    // One pass over every bound stream, as the thread makes it; false when none is bound.
    bool feedAll();

    // Held while a pass feeds and while streams are bound and unbound; taken before the
    // driver's lock, never inside it.
    zolLock lock;
    zolSpeakerState& owner;
    zolStreamState** fed; // by music channel, under lock
    unsigned int channelCount;
    // For tests of a starved ring: a held feeder feeds nothing.
    std::atomic<bool> held{false};

private:
    zolStreamFeeder(zolSpeakerState& speaker, unsigned int channels);
    static unsigned int run(void* feeder);

    zolThread* thread = nullptr;
    zolEvent* woken = nullptr;
    zolEvent* finished = nullptr;
    std::atomic<bool> quitting{false};
};

// Ends the playback a stream feeds, if any, and takes it from its feeder; a stream fed by
// no feeder is left alone. The host must not close the stream's speaker on another thread
// at the same time.
void zolStreamUnbind(zolStreamState& stream);

// When channel (of feeder's speaker) plays a stream: moves the playback to frame (see
// zolStreamState::seekTarget), so that the next frame mixed is that frame of the file, decoded
// here on the calling thread, and returns true. False when it plays no stream.
bool zolStreamSeek(zolStreamFeeder& feeder, zolMusicChannel& channel, uint64_t frame);

#endif

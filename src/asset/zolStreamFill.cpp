// The decoding side of a stream, run by the feeder thread (and by playStream for the first
// block): never on the audio thread.
#include "asset/zolStreamState.hpp"

#include <string.h>

int zolStreamState::rewind() {
    decoded = 0;
    wraps = 0;
    played.store(0, std::memory_order_relaxed);
    fraction = 0;
    fineFraction = 0;
    return decoder->seek(0) == 0 ? 0 : -300;
}

uint64_t zolStreamFramePlayed(zolStreamState& stream) {
    const uint64_t played = stream.played.load(std::memory_order_relaxed);
    stream.settings.enter();
    const uint64_t from = stream.loopFrom, to = stream.loopTo;
    stream.settings.leave();
    if (!stream.looping.load(std::memory_order_relaxed) || played < to || to <= from) return played;
    const uint64_t length = to - from;
    // Past the last time round, the frames run on to the end.
    const unsigned int times = stream.loopTimes.load(std::memory_order_relaxed);
    if (times != 0 && (played - to) / length >= times) return played - uint64_t(times) * length;
    return from + (played - from) % length;
}

void zolStreamState::restoreFileLoop() {
    loopFrom = fileLoop.present ? fileLoop.start : 0;
    loopTo = fileLoop.present ? fileLoop.end : length;
}

int zolStreamState::decode(int16_t* out, unsigned int frames, unsigned int* got) {
    const bool mixed = fileChannels > 2;
    const int result = decoder->read(mixed ? scratch.get() : out, frames, got);
    if (result == 0 && mixed) zolDownmixToStereo(downmix, scratch.get(), *got, out);
    return result;
}

uint64_t zolStreamState::seekTarget(uint64_t frame) {
    settings.enter();
    const uint64_t from = loopFrom, to = loopTo;
    settings.leave();
    if (looping.load(std::memory_order_relaxed) && from < to && frame >= to) return from;
    return length != UINT64_MAX && frame > length ? length : frame;
}

bool zolStreamState::decodeFrom(uint64_t frame, uint64_t* first, unsigned int* got) {
    *got = 0;
    *first = frame > zolStreamHistoryFrames ? frame - zolStreamHistoryFrames : 0;
    if (decoder->seek(*first) != 0) return true;
    settings.enter();
    const uint64_t to = loopTo;
    settings.leave();
    // A seek counts the times round the loop afresh, so none is used up yet.
    wraps = 0;
    const bool looped = looping.load(std::memory_order_relaxed) && frame < to;
    unsigned int span = zolStreamFeedFrames;
    if (looped && to - *first < span) span = static_cast<unsigned int>(to - *first);
    // A short read is the file's end, unless the loop's end came first.
    if (decode(seekBlock.get(), span, got) != 0) return true;
    decoded = *first + *got;
    return *got < span && !looped;
}

void zolStreamState::restartAt(uint64_t first, uint64_t frame, unsigned int got, bool ends) {
    ring.restart(first);
    played.store(frame, std::memory_order_relaxed);
    fraction = 0;
    fineFraction = 0;
    // The ring holds four feeds or more: the block fits, in two pieces where it wraps.
    for (unsigned int copied = 0; copied < got;) {
        unsigned int span = 0;
        int16_t* out = ring.writeSpan(&span);
        if (span > got - copied) span = got - copied;
        memcpy(out, seekBlock.get() + size_t(copied) * channels, size_t(span) * channels * sizeof(int16_t));
        ring.commit(span);
        copied += span;
    }
    if (ends) ring.finish();
}

void zolStreamState::fill(unsigned int limit) {
    settings.enter();
    const uint64_t from = loopFrom, to = loopTo;
    settings.leave();
    const unsigned int times = loopTimes.load(std::memory_order_relaxed);
    while (limit > 0 && !ring.finished()) {
        unsigned int span = 0;
        int16_t* out = ring.writeSpan(&span);
        if (span == 0) return;
        if (span > limit) span = limit;
        if (span > zolStreamFeedFrames) span = zolStreamFeedFrames;
        const bool looped = looping.load(std::memory_order_relaxed) && (times == 0 || wraps < times);
        if (looped && decoded >= to) {
            if (to <= from || decoder->seek(from) != 0) break;
            decoded = from;
            ++wraps;
            continue;
        }
        if (looped && to - decoded < span) span = static_cast<unsigned int>(to - decoded);
        unsigned int got = 0;
        if (decode(out, span, &got) != 0) break;
        if (got == 0) {
            // A loop to the end of a file of unknown length goes round here, if it holds a frame.
            if (!looped || decoded <= from || decoder->seek(from) != 0) break;
            decoded = from;
            ++wraps;
            continue;
        }
        ring.commit(got);
        decoded += got;
        limit -= got;
    }
    if (limit > 0 && !ring.finished()) ring.finish();
}

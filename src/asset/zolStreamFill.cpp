// The decoding side of a stream, run by the feeder thread (and by playStream for the first
// block): never on the audio thread.
#include "asset/zolStreamState.hpp"

int zolStreamState::rewind() {
    decoded = 0;
    played.store(0, std::memory_order_relaxed);
    fraction = 0;
    return decoder->seek(0) == 0 ? 0 : -300;
}

uint64_t zolStreamFramePlayed(zolStreamState& stream) {
    const uint64_t played = stream.played.load(std::memory_order_relaxed);
    stream.settings.enter();
    const uint64_t from = stream.loopFrom, to = stream.loopTo;
    stream.settings.leave();
    if (!stream.looping.load(std::memory_order_relaxed) || played < to || to <= from) return played;
    return from + (played - from) % (to - from);
}

void zolStreamState::restoreFileLoop() {
    loopFrom = fileLoop.present ? fileLoop.start : 0;
    loopTo = fileLoop.present ? fileLoop.end : length;
}

void zolStreamState::fill(unsigned int limit) {
    settings.enter();
    const uint64_t from = loopFrom, to = loopTo;
    settings.leave();
    while (limit > 0 && !ring.finished()) {
        unsigned int span = 0;
        int16_t* out = ring.writeSpan(&span);
        if (span == 0) return;
        if (span > limit) span = limit;
        if (span > zolStreamFeedFrames) span = zolStreamFeedFrames;
        const bool looped = looping.load(std::memory_order_relaxed);
        if (looped && decoded >= to) {
            if (to <= from || decoder->seek(from) != 0) break;
            decoded = from;
            continue;
        }
        if (looped && to - decoded < span) span = static_cast<unsigned int>(to - decoded);
        unsigned int got = 0;
        const bool mixed = fileChannels > 2;
        if (decoder->read(mixed ? scratch.get() : out, span, &got) != 0) break;
        if (got == 0) {
            // A loop to the end of a file of unknown length goes round here, if it holds a frame.
            if (!looped || decoded <= from || decoder->seek(from) != 0) break;
            decoded = from;
            continue;
        }
        if (mixed) zolDownmixToStereo(downmix, scratch.get(), got, out);
        ring.commit(got);
        decoded += got;
        limit -= got;
    }
    if (limit > 0 && !ring.finished()) ring.finish();
}

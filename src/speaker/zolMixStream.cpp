// A streaming music channel over one sub-block: reads its ring as a sound voice reads its data,
// at a 24.8 step in the default mode and through the sound voices' fine and band-limited kernels
// in the quality modes, without ever waiting for the feeder.
#include <string.h>

#include "asset/zolStreamState.hpp"
#include "speaker/zolMixer.hpp"
#include "zolConstants.h"
#include "zolMusicChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
// Frames kept in the ring behind the read position, as a seek decodes them: what the widest
// band-limited kernel reads behind its frame, so that a quality mode chosen at any time finds them.
constexpr uint64_t historyFrames = zolStreamHistoryFrames;
static_assert(historyFrames >= zolSincMaxTaps / 2 - 1, "the band-limited kernels read further back");
// Source frames the quality modes copy out of the ring at a time: the kernels read one straight
// run of frames, and the ring's frames wrap.
constexpr unsigned int stagingFrames = 1024 + zolSincMaxTaps;

// Output frames from one at fraction (24.8 from frame 0) whose frames lie below limit.
uint64_t framesBelow(uint64_t limit, uint32_t fraction, uint32_t step) {
    const uint64_t ahead = (limit << 8) - fraction;
    return step ? (ahead + step - 1) / step : UINT64_MAX;
}

// The same at a 32.32 step from fraction (32 bits); limit is at most the ring's capacity.
uint64_t fineFramesBelow(uint64_t limit, uint32_t fraction, uint64_t step) {
    const uint64_t ahead = (limit << 32) - fraction;
    return step ? (ahead + step - 1) / step : UINT64_MAX;
}

// The default mode over frames of a sub-block at the 24.8 step, in pieces that end where the
// ring wraps. Returns the frames rendered; it stops at the last committed frame.
unsigned int renderStreamPlain(zolStreamState& stream, uint64_t committed, const zolMixGains& g, bool audible,
                               const zolMixKernels& kernels, bool stereoOut, unsigned int frames, int32_t* left,
                               int32_t* right) {
    const zolStreamRing& ring = stream.ring;
    const unsigned int capacity = ring.capacity();
    zolMixRun run;
    run.data = reinterpret_cast<const unsigned char*>(ring.samples());
    run.step = stream.step;
    run.lastFrame = capacity - 1;
    const zolAccumulateFn accumulate = kernels.accumulate[zolMixSourceOf(false, stream.channels == 2)][stereoOut ? 1 : 0];

    uint64_t at = stream.played.load(relaxed);
    uint32_t fraction = stream.fraction;
    unsigned int done = 0;
    while (done < frames && at < committed) {
        // Up to the last committed frame and the ring's end, at most the rest of the sub-block.
        const unsigned int within = static_cast<unsigned int>(at % capacity);
        uint64_t count = frames - done;
        const uint64_t ready = framesBelow(committed - at, fraction, run.step);
        const uint64_t unwrapped = framesBelow(capacity - within, fraction, run.step);
        if (ready < count) count = ready;
        if (unwrapped < count) count = unwrapped;
        if (audible) {
            run.cursor = (within << 8) + fraction;
            run.count = static_cast<unsigned int>(count);
            accumulate(run, g, left + done, right + done);
        }
        const uint64_t moved = fraction + count * run.step;
        at += moved >> 8;
        fraction = static_cast<uint32_t>(moved & 0xFF);
        done += static_cast<unsigned int>(count);
    }
    stream.fraction = fraction;
    stream.fineFraction = 0;
    stream.played.store(at, relaxed);
    return done;
}

// Ring frames from..to - 1 into out, in two pieces where they wrap.
void copyFrames(const zolStreamRing& ring, unsigned int channels, uint64_t from, uint64_t to, int16_t* out) {
    const unsigned int capacity = ring.capacity();
    const unsigned int at = static_cast<unsigned int>(from % capacity);
    const uint64_t frames = to - from;
    const uint64_t first = frames < capacity - at ? frames : capacity - at;
    memcpy(out, ring.samples() + size_t(at) * channels, size_t(first) * channels * sizeof(int16_t));
    memcpy(out + size_t(first) * channels, ring.samples(), size_t(frames - first) * channels * sizeof(int16_t));
}

// The quality modes over frames of a sub-block: each piece's frames, with the frames its kernels
// read behind and ahead, copied into one straight run, where the frames before the ring's first
// are silent and, once the ring is finished, its last frame is held, as a sound's are. Returns
// the frames rendered; it stops where a kernel would read a frame not yet committed.
unsigned int renderStreamFine(zolStreamState& stream, bool finished, uint64_t committed, const zolMixGains& g,
                              bool audible, const zolMixKernels& kernels, unsigned int quality, bool stereoOut,
                              unsigned int frames, int32_t* left, int32_t* right) {
    const zolStreamRing& ring = stream.ring;
    const uint64_t origin = ring.origin();
    const unsigned int channels = stream.channels;
    const bool sinc = quality & ZOL_QUALITY_SINC;
    const uint64_t step = quality & (ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_SINC) ? stream.fineStep
                                                                                : uint64_t(stream.step) << 24;
    const zolSincTable* table = sinc ? &zolSincTableFor(step) : nullptr;
    const uint64_t behind = sinc ? table->taps / 2 - 1 : 0;
    const uint64_t ahead = sinc ? table->taps / 2 : 1;
    const zolMixSource source = zolMixSourceOf(false, channels == 2);
    const zolAccumulateFineFn fine = kernels.accumulateFine[source][stereoOut ? 1 : 0];
    const zolAccumulateSincFn band = kernels.accumulateSinc[source][stereoOut ? 1 : 0];
    const int32_t weightMask = quality & ZOL_QUALITY_INTERPOLATE ? 0x3FFF : 0;
    int16_t staging[2 * stagingFrames];

    uint64_t at = stream.played.load(relaxed);
    uint32_t fraction = stream.fraction << 24 | stream.fineFraction;
    unsigned int done = 0;
    while (done < frames) {
        uint64_t count = frames - done;
        // A finished ring plays up to its end; one still filling as far as its kernels' frames are there.
        uint64_t ready;
        if (finished) {
            if (at >= committed) break;
            ready = fineFramesBelow(committed - at, fraction, step);
        } else {
            if (at + ahead >= committed) break;
            ready = fineFramesBelow(committed - ahead - at, fraction, step);
        }
        const uint64_t fitting = fineFramesBelow(stagingFrames - ahead - behind, fraction, step);
        if (ready < count) count = ready;
        if (fitting < count) count = fitting;
        if (audible) {
            const uint64_t lastAt = at + ((fraction + (count - 1) * step) >> 32);
            const uint64_t from = at - origin > behind ? at - behind : origin;
            const uint64_t to = lastAt + ahead + 1 < committed ? lastAt + ahead + 1 : committed;
            copyFrames(ring, channels, from, to, staging);
            const unsigned char* data = reinterpret_cast<const unsigned char*>(staging);
            const uint64_t position = ((at - from) << 32) + fraction;
            const uint32_t lastFrame = static_cast<uint32_t>(to - from - 1);
            // At a whole step from a whole frame the band-limited frames are the source's own.
            const bool own = step == (uint64_t(1) << 32) && fraction == 0;
            if (sinc && !own) {
                const zolMixSincRun run{data, position, step, lastFrame, 0, 0, table, static_cast<unsigned int>(count)};
                band(run, g, left + done, right + done);
            } else {
                const zolMixFineRun run{data,      position,  step, lastFrame, lastFrame,
                                        weightMask, static_cast<unsigned int>(count)};
                fine(run, g, left + done, right + done);
            }
        }
        const uint64_t moved = fraction + count * step;
        at += moved >> 32;
        fraction = static_cast<uint32_t>(moved);
        done += static_cast<unsigned int>(count);
    }
    stream.fraction = fraction >> 24;
    stream.fineFraction = fraction & 0xFFFFFF;
    stream.played.store(at, relaxed);
    return done;
}
} // namespace

void zolMixer::prepareStream(const zolSpeaker& speaker, zolMusicChannel& channel, zolVoiceBlock& block) {
    zolStreamState& stream = *channel.stream.load(relaxed);
    // Cleared before the frequency is read: a change racing with this keeps the flag set.
    if (channel.rateChanged.load(relaxed)) {
        channel.rateChanged.store(false, relaxed);
        const uint64_t frequency = channel.playFrequency.load(relaxed);
        stream.step = static_cast<uint32_t>((frequency << 16) / (static_cast<uint64_t>(speaker.outputRate) << 8));
        const uint64_t exact = (frequency << 32) / speaker.outputRate;
        stream.fineStep = exact < zolMixFineStepLimit ? exact : zolMixFineStepLimit;
    }
    setGains(speaker, stream.channels == 2, channel.panPosition.load(relaxed), channel.mixVolume.load(relaxed), block);
}

zolEndReason zolMixer::renderStream(zolMusicChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                                    unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left,
                                    int32_t* right) {
    zolStreamState& stream = *channel.stream.load(relaxed);
    zolStreamRing& ring = stream.ring;
    // Finished is read first: once it is set, every frame is committed.
    const bool finished = ring.finished();
    const uint64_t committed = ring.committed();
    const zolMixGains& g = block.gains;
    const bool audible = g.left0 | g.left1 | g.right0 | g.right1;
    const unsigned int done =
        quality ? renderStreamFine(stream, finished, committed, g, audible, kernels, quality, stereoOut, frames, left, right)
                : renderStreamPlain(stream, committed, g, audible, kernels, stereoOut, frames, left, right);
    const uint64_t at = stream.played.load(relaxed);
    // A step past the last committed frame owes the frames it skipped: they are freed once
    // written. The history the quality modes read stays.
    const uint64_t readTo = at < committed ? at : committed;
    ring.release(readTo - ring.origin() > historyFrames ? readTo - historyFrames : ring.origin());
    if (done == frames) return 0;
    if (finished && at >= committed) return ZOL_EVENT_REACHED_END;
    stream.underruns.fetch_add(frames - done, relaxed);
    return 0;
}

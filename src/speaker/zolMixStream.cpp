// A streaming music channel over one sub-block: reads its ring as a sound voice reads its data,
// at a 24.8 step, without ever waiting for the feeder.
#include "asset/zolStreamState.hpp"
#include "speaker/zolMixer.hpp"
#include "zolMusicChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

// Output frames from one at fraction (24.8 from frame 0) whose frames lie below limit.
uint64_t framesBelow(uint64_t limit, uint32_t fraction, uint32_t step) {
    const uint64_t ahead = (limit << 8) - fraction;
    return step ? (ahead + step - 1) / step : UINT64_MAX;
}
} // namespace

void zolMixer::prepareStream(const zolSpeaker& speaker, zolMusicChannel& channel, zolVoiceBlock& block) {
    zolStreamState& stream = *channel.stream.load(relaxed);
    // Cleared before the frequency is read: a change racing with this keeps the flag set.
    if (channel.rateChanged.load(relaxed)) {
        channel.rateChanged.store(false, relaxed);
        const uint64_t frequency = channel.playFrequency.load(relaxed);
        stream.step = static_cast<uint32_t>((frequency << 16) / (static_cast<uint64_t>(speaker.outputRate) << 8));
    }
    setGains(speaker, stream.channels == 2, channel.panPosition.load(relaxed), channel.mixVolume.load(relaxed), block);
}

zolEndReason zolMixer::renderStream(zolMusicChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                                    bool stereoOut, unsigned int frames, int32_t* left, int32_t* right) {
    zolStreamState& stream = *channel.stream.load(relaxed);
    zolStreamRing& ring = stream.ring;
    // Finished is read first: once it is set, every frame is committed.
    const bool finished = ring.finished();
    const uint64_t committed = ring.committed();
    const unsigned int capacity = ring.capacity();
    const zolMixGains& g = block.gains;
    const bool audible = g.left0 | g.left1 | g.right0 | g.right1;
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
    stream.played.store(at, relaxed);
    // A step past the last committed frame owes the frames it skipped: they are freed once written.
    ring.release(at < committed ? at : committed);
    if (done == frames) return 0;
    if (finished && at >= committed) return ZOL_EVENT_REACHED_END;
    stream.underruns.fetch_add(frames - done, relaxed);
    return 0;
}

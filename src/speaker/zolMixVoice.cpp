// One sound channel over one sub-block: its step, gains, runs, loop wraps and end.
#include "speaker/zolMixer.hpp"
#include "speaker/zolPanLaw.hpp"
#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

uint32_t boundOf(int32_t first, int32_t second) {
    return static_cast<uint32_t>(first < 0 ? -first : first) * 32768u + static_cast<uint32_t>(second < 0 ? -second : second) * 32768u;
}
} // namespace

bool zolMixer::prepareVoice(const zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block) {
    if (channel.playState.load(relaxed) != 0) return false;
    // Cleared before the frequency is read: a change racing with this keeps the flag set.
    if (channel.rateChanged.load(relaxed)) {
        channel.rateChanged.store(false, relaxed);
        const uint64_t frequency = channel.playFrequency.load(relaxed);
        channel.step = static_cast<uint32_t>((frequency << 16) / (static_cast<uint64_t>(speaker.outputRate) << 8));
        const uint64_t exact = (frequency << 32) / speaker.outputRate;
        channel.fine.step = exact < zolMixFineStepLimit ? exact : zolMixFineStepLimit;
    }
    setGains(speaker, channel, channel.mixVolume.load(relaxed), block);
    return true;
}

void zolMixer::setGains(const zolSpeaker& speaker, const zolSoundChannel& channel, unsigned int mixVolume,
                        zolVoiceBlock& block) {
    const int32_t gain = static_cast<int32_t>(mixVolume);
    const bool stereoData = channel.isStereo.load(relaxed);
    zolMixGains& g = block.gains;
    if (!speaker.outputStereo) {
        g = {gain, stereoData ? gain : 0, 0, 0};
    } else {
        const int32_t pan = static_cast<int32_t>(channel.panPosition.load(relaxed));
        const zolPanGains side = zolPanSplit(gain, pan);
        if (stereoData && pan == 128)
            g = zolMixGains{gain, 0, 0, gain}; // the centre keeps stereo data apart; every other pan folds it
        else
            g = stereoData ? zolMixGains{side.left, side.left, side.right, side.right}
                           : zolMixGains{side.left, 0, side.right, 0};
    }
    const uint32_t boundLeft = boundOf(g.left0, g.left1);
    const uint32_t boundRight = boundOf(g.right0, g.right1);
    block.bound = boundLeft > boundRight ? boundLeft : boundRight;
}

bool zolMixer::renderVoice(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                           bool stereoOut, unsigned int frames, int32_t* left, int32_t* right) {
    const zolPlaySpan span = zolPlaySpan::of(channel.looping.load(relaxed), channel.end.load(relaxed),
                                             channel.loopStart.load(relaxed), channel.loopEnd.load(relaxed));
    const uint32_t end = span.limit;
    const uint32_t step = channel.step;
    const zolMixGains& g = block.gains;
    const bool audible = g.left0 | g.left1 | g.right0 | g.right1;
    const zolAccumulateFn accumulate =
        kernels.accumulate[zolMixSourceOf(channel.is8Bit.load(relaxed), channel.isStereo.load(relaxed))]
                         [stereoOut ? 1 : 0];
    zolMixRun run;
    run.data = channel.sampleData.load(relaxed);
    run.step = step;
    run.lastFrame = (end - 1) >> 8; // only used while cursor < end, so end > 0
    uint32_t cursor = channel.cursor.load(relaxed);
    unsigned int done = 0;
    while (done < frames) {
        if (cursor >= end) cursor -= span.loopLength;
        if (cursor >= end) {
            channel.cursor.store(cursor, relaxed);
            channel.markStopped();
            return true;
        }
        // Frames up to the one that reaches the end, at most the rest of the sub-block.
        const unsigned int rest = frames - done;
        const uint32_t ahead = end - cursor;
        unsigned int count = rest;
        if (static_cast<uint64_t>(rest) * step >= ahead)
            count = static_cast<unsigned int>((static_cast<uint64_t>(ahead) + step - 1) / step);
        if (audible) {
            run.cursor = cursor;
            run.count = count;
            accumulate(run, g, left + done, right + done);
        }
        // The cursor is a 32-bit count: a step past 2^32 wraps, as it always has.
        cursor += static_cast<uint32_t>(static_cast<uint64_t>(count) * step);
        done += count;
    }
    channel.cursor.store(cursor, relaxed);
    return false;
}

bool zolMixer::renderVoiceFine(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                               unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left,
                               int32_t* right) {
    const bool looping = channel.looping.load(relaxed);
    const zolPlaySpan span = zolPlaySpan::of(looping, channel.end.load(relaxed), channel.loopStart.load(relaxed),
                                             channel.loopEnd.load(relaxed));
    const uint32_t end = span.limit;
    const uint64_t fineEnd = static_cast<uint64_t>(end) << 24;
    const uint64_t fineLoopLength = static_cast<uint64_t>(span.loopLength) << 24;
    const bool sinc = quality & ZOL_QUALITY_SINC;
    const uint64_t step = quality & (ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_SINC) ? channel.fine.step
                                                                               : static_cast<uint64_t>(channel.step) << 24;
    const zolMixGains& g = block.gains;
    const bool audible = g.left0 | g.left1 | g.right0 | g.right1;
    const zolMixSource source = zolMixSourceOf(channel.is8Bit.load(relaxed), channel.isStereo.load(relaxed));
    const zolAccumulateFineFn accumulate = kernels.accumulateFine[source][stereoOut ? 1 : 0];
    const zolAccumulateSincFn accumulateSinc = kernels.accumulateSinc[source][stereoOut ? 1 : 0];
    zolMixFineRun run;
    run.data = channel.sampleData.load(relaxed);
    run.step = step;
    run.lastFrame = (end - 1) >> 8; // only used while the position is below the end, so end > 0
    // A loop goes on at its first frame; a sound that ends holds its last one.
    run.frameAfterLast = looping ? (end - span.loopLength) >> 8 : run.lastFrame;
    run.weightMask = quality & ZOL_QUALITY_INTERPOLATE ? 0x3FFF : 0;
    // The band-limited mode reads the same frames after the last, the loop's from its first on.
    zolMixSincRun sincRun{run.data, 0, step, run.lastFrame, run.frameAfterLast,
                          looping ? run.lastFrame - run.frameAfterLast + 1 : 0, sinc ? &zolSincTableFor(step) : nullptr, 0};
    const uint32_t cursor = channel.cursor.load(relaxed);
    uint64_t position = static_cast<uint64_t>(cursor) << 24;
    if (cursor == channel.fine.storedCursor) position |= channel.fine.fraction;
    unsigned int done = 0;
    bool ended = false;
    while (done < frames) {
        if (position >= fineEnd) position -= fineLoopLength;
        if (position >= fineEnd) {
            ended = true;
            break;
        }
        const unsigned int rest = frames - done;
        const uint64_t ahead = fineEnd - position;
        unsigned int count = rest;
        if (rest * step >= ahead) count = static_cast<unsigned int>((ahead + step - 1) / step);
        if (audible) {
            run.position = sincRun.position = position;
            run.count = sincRun.count = count;
            // At a whole step from a whole frame the band-limited frames are the source's own.
            const bool own = step == (1ull << 32) && static_cast<uint32_t>(position) == 0;
            sinc && !own ? accumulateSinc(sincRun, g, left + done, right + done)
                         : accumulate(run, g, left + done, right + done);
        }
        position += count * step;
        if (position > zolMixFinePositionLimit) position = zolMixFinePositionLimit;
        done += count;
    }
    const uint32_t stored = static_cast<uint32_t>(position >> 24);
    channel.fine.fraction = static_cast<uint32_t>(position) & 0xFFFFFF;
    channel.fine.storedCursor = stored;
    channel.cursor.store(stored, relaxed);
    if (ended) channel.markStopped();
    return ended;
}

// One sound channel over one sub-block: its step, gains, runs, loop wraps and end.
#include <string.h>

#include "speaker/zolBiquad.hpp"
#include "speaker/zolMixer.hpp"
#include "speaker/zolPanLaw.hpp"
#include "speaker/zolSincTables.hpp"
#include "zolSoundChannel.hpp"
#include "zolSpeaker.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

uint32_t boundOf(int32_t first, int32_t second) {
    return static_cast<uint32_t>(first < 0 ? -first : first) * 32768u + static_cast<uint32_t>(second < 0 ? -second : second) * 32768u;
}

// The setGains bodies, here so that prepareVoice, which every voice runs each sub-block, takes
// them inline.
#if defined(__GNUC__) || defined(__clang__)
#define ZOL_MIX_INLINE inline __attribute__((always_inline))
#else
#define ZOL_MIX_INLINE inline
#endif
ZOL_MIX_INLINE void sideGains(bool stereoOut, bool stereoData, unsigned int panPosition, unsigned int mixVolume,
                              zolVoiceBlock& block, bool constantPower) {
    const int32_t gain = static_cast<int32_t>(mixVolume);
    zolMixGains& g = block.gains;
    if (!stereoOut) {
        g = {gain, stereoData ? gain : 0, 0, 0};
    } else {
        const int32_t pan = static_cast<int32_t>(panPosition);
        const zolPanGains side = constantPower ? zolPanSplitConstantPower(gain, pan) : zolPanSplit(gain, pan);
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
} // namespace

ZOL_MIX_INLINE void zolMixer::channelGains(const zolSpeaker& speaker, const zolSoundChannel& channel,
                                           unsigned int mixVolume, zolVoiceBlock& block) {
    const bool stereoData = channel.isStereo.load(relaxed);
    const bool stereoOut = speaker.outputStereo != 0;
    if (!speaker.state->spaceInUse.load(relaxed)) {
        sideGains(stereoOut, stereoData, channel.panPosition.load(relaxed), mixVolume, block, false);
    } else if (isPlaced(speaker, channel)) {
        // Its own mono sums at its gain; addPlaced spreads them at most sqrt(2) x over a side.
        const int32_t gain = static_cast<int32_t>(mixVolume);
        block.gains = {gain, stereoData ? gain : 0, 0, 0};
        block.bound = 2 * mixVolume * 32768u;
    } else {
        sideGains(stereoOut, stereoData, channel.panPosition.load(relaxed), mixVolume, block,
                  channel.space->panLaw.load(relaxed) == ZOL_PAN_CONSTANT_POWER);
    }
    if (channel.filtering) block.bound *= 2; // zolFilterLimit: twice full scale
}

bool zolMixer::prepareVoice(const zolSpeaker& speaker, zolSoundChannel& channel, zolVoiceBlock& block) {
    if (channel.playState.load(relaxed) != 0) return false;
    // Cleared before the frequency is read: a change racing with this keeps the flag set.
    if (channel.rateChanged.load(relaxed)) {
        channel.rateChanged.store(false, relaxed);
        const uint64_t frequency = channel.playFrequency.load(relaxed);
        const uint64_t exact = (frequency << 32) / speaker.outputRate;
        channel.fine.step = exact < zolMixFineStepLimit ? exact : zolMixFineStepLimit;
        const uint32_t pitch = isPlaced(speaker, channel) ? speaker.state->spaceGlides[&channel - speaker.soundChannels].pitch
                                                          : zolSpaceUnityPitch;
        if (pitch == zolSpaceUnityPitch) {
            channel.step = static_cast<uint32_t>((frequency << 16) / (static_cast<uint64_t>(speaker.outputRate) << 8));
        } else {
            // The doppler pitch scales the exact step; the 24.8 step is its whole part in 24.8.
            const uint64_t pitched = zolSpacePitchedStep(channel.fine.step, pitch);
            channel.fine.step = pitched < zolMixFineStepLimit ? pitched : zolMixFineStepLimit;
            channel.step = static_cast<uint32_t>(channel.fine.step >> 24);
        }
    }
    if (channel.filtering || channel.filterNews.load(relaxed)) {
        channel.filterNews.store(false, relaxed); // before the take: news that comes after is seen next time
        zolFilterSlot& slot = *channel.filterSlot;
        zolFilterTake(slot.shared, slot.voice, channel.playback.load(relaxed));
        channel.filtering = slot.voice.active;
    }
    if (block.heard) channelGains(speaker, channel, channel.mixVolume.load(relaxed), block);
    return true;
}

void zolMixer::setGains(const zolSpeaker& speaker, const zolSoundChannel& channel, unsigned int mixVolume,
                        zolVoiceBlock& block) {
    channelGains(speaker, channel, mixVolume, block);
}

void zolMixer::setGains(const zolSpeaker& speaker, bool stereoData, unsigned int panPosition, unsigned int mixVolume,
                        zolVoiceBlock& block, bool constantPower) {
    sideGains(speaker.outputStereo != 0, stereoData, panPosition, mixVolume, block, constantPower);
}

// Plain: a 24.8 cursor that wraps at 2^32, as it
// always has. Quality mode: a 32.32 position made of the cursor and the 24 bits below it, held
// at the last position a 24.8 cursor holds.
struct zolMixer::PlainPosition {
    zolMixRun run;
    zolAccumulateFn accumulate;
    uint32_t position;
    uint64_t end;
    uint64_t loopLength;
    uint64_t step;

    PlainPosition(const zolSoundChannel& channel, zolPlaySpan span, bool, const zolMixKernels& kernels, unsigned int,
                  unsigned int source, bool stereoOut)
        : accumulate(kernels.accumulate[source][stereoOut ? 1 : 0]), position(channel.cursor.load(relaxed)),
          end(span.limit), loopLength(span.loopLength), step(channel.step) {
        run.data = channel.sampleData.load(relaxed);
        run.step = channel.step;
        run.lastFrame = (span.limit - 1) >> 8; // only used while cursor < end, so end > 0
    }
    void mix(unsigned int count, const zolMixGains& g, int32_t* left, int32_t* right) {
        run.cursor = position;
        run.count = count;
        accumulate(run, g, left, right);
    }
    void move(unsigned int count) { position += static_cast<uint32_t>(count * step); }
    void store(zolSoundChannel& channel) const { channel.cursor.store(position, relaxed); }
};

struct zolMixer::FinePosition {
    zolMixFineRun run;
    zolAccumulateFineFn accumulate;
    // The band-limited mode reads the same frames after the last, the loop's from its first on.
    zolMixSincRun sincRun;
    zolAccumulateSincFn accumulateSinc;
    bool sinc;
    uint64_t position;
    uint64_t end;
    uint64_t loopLength;
    uint64_t step;

    FinePosition(const zolSoundChannel& channel, zolPlaySpan span, bool looping, const zolMixKernels& kernels,
                 unsigned int quality, unsigned int source, bool stereoOut)
        : accumulate(kernels.accumulateFine[source][stereoOut ? 1 : 0]),
          accumulateSinc(kernels.accumulateSinc[source][stereoOut ? 1 : 0]), sinc(quality & ZOL_QUALITY_SINC),
          position(static_cast<uint64_t>(channel.cursor.load(relaxed)) << 24),
          end(static_cast<uint64_t>(span.limit) << 24), loopLength(static_cast<uint64_t>(span.loopLength) << 24),
          step(quality & (ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_SINC) ? channel.fine.step
                                                                      : static_cast<uint64_t>(channel.step) << 24) {
        if (channel.cursor.load(relaxed) == channel.fine.storedCursor) position |= channel.fine.fraction;
        run.data = channel.sampleData.load(relaxed);
        run.step = step;
        run.lastFrame = (span.limit - 1) >> 8; // only used while the position is below the end, so end > 0
        // A loop goes on at its first frame; a sound that ends holds its last one.
        run.frameAfterLast = looping ? (span.limit - span.loopLength) >> 8 : run.lastFrame;
        run.weightMask = quality & ZOL_QUALITY_INTERPOLATE ? 0x3FFF : 0;
        sincRun = zolMixSincRun{run.data, 0, step, run.lastFrame, run.frameAfterLast,
                                looping ? run.lastFrame - run.frameAfterLast + 1 : 0,
                                sinc ? &zolSincTableFor(step) : nullptr, 0};
    }
    void mix(unsigned int count, const zolMixGains& g, int32_t* left, int32_t* right) {
        run.position = sincRun.position = position;
        run.count = sincRun.count = count;
        // At a whole step from a whole frame the band-limited frames are the source's own.
        const bool own = step == (1ull << 32) && static_cast<uint32_t>(position) == 0;
        if (sinc && !own) accumulateSinc(sincRun, g, left, right);
        else accumulate(run, g, left, right);
    }
    void move(unsigned int count) {
        position += count * step;
        if (position > zolMixFinePositionLimit) position = zolMixFinePositionLimit;
    }
    void store(zolSoundChannel& channel) const {
        const uint32_t stored = static_cast<uint32_t>(position >> 24);
        channel.fine.fraction = static_cast<uint32_t>(position) & 0xFFFFFF;
        channel.fine.storedCursor = stored;
        channel.cursor.store(stored, relaxed);
    }
};

namespace {
// A filtered voice's frames: its source channels read at unit gains into sums of their own, then
// through the filter into the voice's sums at its gains, one piece for each set of a glide. Kept
// out of renderAt, whose loop every unfiltered voice runs.
#if defined(__GNUC__) || defined(__clang__)
#define ZOL_MIX_OUT_OF_LINE __attribute__((noinline))
#else
#define ZOL_MIX_OUT_OF_LINE
#endif
template <class Position>
ZOL_MIX_OUT_OF_LINE void mixFiltered(Position& p, zolFilterVoice& filter, const zolFilterAddFn add, bool stereoSource,
                 unsigned int count, const zolMixGains& g, int32_t* left, int32_t* right) {
    static const zolMixGains unit = {1, 0, 0, 1};
    int32_t first[zolMixSubBlockFrames];
    int32_t second[zolMixSubBlockFrames];
    for (unsigned int done = 0; done < count;) {
        const unsigned int rest = count - done;
        const unsigned int slice = rest < zolMixSubBlockFrames ? rest : zolMixSubBlockFrames;
        memset(first, 0, slice * sizeof first[0]);
        if (stereoSource) memset(second, 0, slice * sizeof second[0]); // mono data reads into first alone
        p.mix(slice, unit, first, second);
        for (unsigned int i = 0; i < slice;) {
            const unsigned int steady = zolFilterSteadyFrames(filter);
            const unsigned int piece = steady < slice - i ? steady : slice - i;
            zolFilterUse(filter, zolFilterCoefficients(filter));
            add(filter.block, filter.history, first + i, second + i, piece, g, left + done + i, right + done + i);
            zolFilterAdvance(filter, piece);
            i += piece;
        }
        p.move(slice);
        done += slice;
    }
}
} // namespace

template <class Position>
zolEndReason zolMixer::renderAt(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                      unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left, int32_t* right,
                      unsigned int* played) {
    const bool looping = channel.looping.load(relaxed);
    const zolPlaySpan span = zolPlaySpan::of(looping, channel.end.load(relaxed), channel.loopStart.load(relaxed),
                                             channel.loopEnd.load(relaxed));
    const zolMixGains& g = block.gains;
    const bool audible = block.heard && (g.left0 | g.left1 | g.right0 | g.right1);
    const bool stereoSource = channel.isStereo.load(relaxed);
    const unsigned int source = zolMixSourceOf(channel.is8Bit.load(relaxed), stereoSource);
    // A filtered voice reads its source channels apart: as many sums as the data has channels.
    const bool filtered = channel.filtering;
    Position p(channel, span, looping, kernels, quality, source, filtered ? stereoSource : stereoOut);
    unsigned int done = 0;
    bool ended = false;
    while (done < frames) {
        if (p.position >= p.end) p.position -= p.loopLength;
        if (p.position >= p.end) {
            ended = true;
            break;
        }
        // Frames up to the one that reaches the end, at most the rest of the sub-block.
        const unsigned int rest = frames - done;
        const uint64_t ahead = p.end - p.position;
        unsigned int count = rest;
        if (rest * p.step >= ahead) count = static_cast<unsigned int>((ahead + p.step - 1) / p.step);
        if (!audible) p.move(count);
        else if (filtered)
            mixFiltered(p, channel.filterSlot->voice, kernels.filterAdd[stereoSource][stereoOut], stereoSource, count, g, left + done,
                        right + done);
        else {
            p.mix(count, g, left + done, right + done);
            p.move(count);
        }
        done += count;
    }
    p.store(channel);
    if (played) *played = done;
    if (!ended) return 0;
    channel.markStopped();
    return ZOL_EVENT_REACHED_END;
}

zolEndReason zolMixer::renderVoice(zolSoundChannel& channel, const zolVoiceBlock& block, const zolMixKernels& kernels,
                                   unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left,
                                   int32_t* right, unsigned int* played) {
    return quality ? renderAt<FinePosition>(channel, block, kernels, quality, stereoOut, frames, left, right, played)
                   : renderAt<PlainPosition>(channel, block, kernels, quality, stereoOut, frames, left, right, played);
}

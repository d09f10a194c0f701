// A replaying music channel over part of a sub-block: runs the song's ticks as their frames
// come due and mixes one voice per track into the sums: in the default mode with the track
// loops over the voices' bytes, in the quality modes (and for 16-bit samples in every mode) with
// the sound voices' 16-bit kernels over their wide frames.
#include "channel/zolModReplay.hpp"
#include "channel/zolVolumeScale.hpp"
#include "speaker/zolMixer.hpp"
#include "speaker/zolPanLaw.hpp"
#include "zolConstants.h"
#include "zolMusicChannel.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
} // namespace

void zolMixer::publishReplay(zolMusicChannel& channel, const zolModReplay& replay) {
    const unsigned int tracks = replay.trackCount();
    const unsigned int order = replay.order();
    channel.currentOrder.store(order, relaxed);
    channel.currentPattern.store(order < sizeof channel.orderTable ? channel.orderTable[order] : 0, relaxed);
    // A position holds 64 rows an order: the rows past 63 of a longer XM pattern report as row
    // 63, so that the order read back is the one playing.
    const unsigned int row = replay.row();
    channel.rowOffset.store((row < 63 ? row : 63) * tracks, relaxed);
    const unsigned int mix = channel.mixVolume.load(relaxed);
    for (unsigned int t = 0; t < tracks; ++t) {
        const unsigned int volume = replay.trackVolume(t);
        channel.trackVolume[t].store(volume, relaxed);
        channel.trackMixVolume[t].store(zolScaleVolume(volume, mix), relaxed);
        // Trackers that pan their tracks pan them here; a MOD's pans are the channel's.
        const int pan = replay.trackPan(t);
        if (pan >= 0) channel.trackPan[t].store(static_cast<unsigned int>(pan), relaxed);
    }
}

namespace {
// Mono output takes the whole gain on its one side.
zolPanGains trackGains(int32_t gain, int32_t pan, bool stereoOut, bool squareRoot) {
    if (!stereoOut) return zolPanGains{gain, 0};
    return squareRoot ? zolPanSplitSquareRoot(gain, pan) : zolPanSplit(gain, pan);
}

bool silent(zolPanGains g) { return g.left == 0 && g.right == 0; }

zolMixTrackRun trackRun(const zolReplayVoice& voice, unsigned int count) {
    zolMixTrackRun run;
    run.data = reinterpret_cast<const signed char*>(voice.block() + (voice.cursor >> 32));
    run.fraction = static_cast<uint32_t>(voice.cursor) >> 16;
    run.step = voice.step >> 16 < 0xFFFFFFFFu ? static_cast<uint32_t>(voice.step >> 16) : 0xFFFFFFFFu;
    run.available = voice.blockBytes - static_cast<uint32_t>(voice.cursor >> 32);
    run.count = count;
    return run;
}

// One track alone over frames; a silent one only moves on.
void mixTrack(zolReplayVoice& voice, zolPanGains g, zolTrackFn track, unsigned int frames, int32_t* left,
              int32_t* right) {
    for (unsigned int done = 0; done < frames;) {
        const unsigned int count = voice.stretch(frames - done);
        if (count == 0) return;
        if (!silent(g)) track(trackRun(voice, count), g.left, g.right, left + done, right + done);
        voice.advance(count);
        done += count;
    }
}

// Two tracks in one pass over the sums while both sound; the rest of the other one alone.
void mixTrackPair(zolReplayVoice& a, zolReplayVoice& b, zolPanGains gainsA, zolPanGains gainsB,
                  const zolMixKernels& kernels, bool stereoOut, unsigned int frames, int32_t* left, int32_t* right) {
    zolTrackPairGains pair;
    pair.left[0] = gainsA.left;
    pair.right[0] = gainsA.right;
    pair.left[1] = gainsB.left;
    pair.right[1] = gainsB.right;
    const zolTrackPairFn trackPair = kernels.trackPair[stereoOut ? 1 : 0];
    const zolTrackFn track = kernels.track[stereoOut ? 1 : 0];
    unsigned int done = 0;
    while (done < frames) {
        const unsigned int countA = a.stretch(frames - done);
        const unsigned int countB = b.stretch(frames - done);
        if (countA == 0 || countB == 0) break;
        const unsigned int count = countA < countB ? countA : countB;
        trackPair(trackRun(a, count), trackRun(b, count), pair, left + done, right + done);
        a.advance(count);
        b.advance(count);
        done += count;
    }
    if (done == frames) return;
    mixTrack(a, gainsA, track, frames - done, left + done, right + done);
    mixTrack(b, gainsB, track, frames - done, left + done, right + done);
}

// How the quality modes read a track's voice: its step and position, exact or cut to the
// default mode's 16.16, and the kernels that read between frames. For quality 0 it reads the
// frames the default mode's track loops read.
struct FineReading {
    bool exact, sinc;
    int32_t weightMask;
    zolAccumulateFineFn fine;
    zolAccumulateSincFn band;

    FineReading(const zolMixKernels& kernels, unsigned int quality, bool stereoOut)
        : exact(quality & (ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_SINC)), sinc(quality & ZOL_QUALITY_SINC),
          weightMask(quality & ZOL_QUALITY_INTERPOLATE ? 0x3FFF : 0),
          fine(kernels.accumulateFine[zolSource16Mono][stereoOut ? 1 : 0]),
          band(kernels.accumulateSinc[zolSource16Mono][stereoOut ? 1 : 0]) {}
};

// count frames of the block a voice plays, from its sample's first frame on: after the block's
// last frame comes the loop its registers hold for the same sample, or else the last frame held.
void mixFineRun(const zolReplayVoice& voice, const FineReading& reading, const zolMixGains& gains, unsigned int count,
                int32_t* left, int32_t* right) {
    const uint32_t first = static_cast<uint32_t>(voice.blockStart - voice.blockBase);
    zolMixFineRun run;
    run.data = voice.wide + 2 * voice.blockBase;
    run.position =
        (static_cast<uint64_t>(first) << 32) + (reading.exact ? voice.cursor : voice.cursor & ~uint64_t(0xFFFF));
    run.step = reading.exact ? voice.step : voice.step & ~uint64_t(0xFFFF);
    run.lastFrame = first + voice.blockBytes - 1;
    const bool loops = voice.nextBytes >= voice.shortestSounding && voice.nextBytes > 0 &&
                       voice.nextBase == voice.blockBase && voice.nextStart >= voice.blockBase;
    run.frameAfterLast = loops ? static_cast<uint32_t>(voice.nextStart - voice.blockBase) : run.lastFrame;
    run.weightMask = reading.weightMask;
    run.count = count;
    // At a whole step from a whole frame the band-limited frames are the source's own.
    const bool own = run.step == (uint64_t(1) << 32) && static_cast<uint32_t>(run.position) == 0;
    if (!reading.sinc || own) {
        reading.fine(run, gains, left, right);
        return;
    }
    const zolSincTable& table = zolSincTableFor(run.step);
    zolMixSincRun band{run.data, run.position, run.step, run.lastFrame, run.frameAfterLast,
                       loops ? voice.nextBytes : 0, &table, count};
    // A voice repeating its loop heard the loop's end just before: read from whole loops later,
    // past the last frame, where the taps behind the position wrap through the loop too.
    const bool repeating = loops && voice.nextStart == voice.blockStart && voice.nextBytes == voice.blockBytes;
    if (repeating) {
        const uint64_t loops = (table.taps + voice.blockBytes - 1) / voice.blockBytes;
        band.position += loops * voice.blockBytes << 32;
    }
    reading.band(band, gains, left, right);
}

void mixFineTrack(zolReplayVoice& voice, zolPanGains g, const FineReading& reading, unsigned int frames, int32_t* left,
                  int32_t* right) {
    const zolMixGains gains{g.left, 0, g.right, 0};
    for (unsigned int done = 0; done < frames;) {
        const unsigned int count = voice.stretch(frames - done);
        if (count == 0) return;
        if (!silent(g)) mixFineRun(voice, reading, gains, count, left + done, right + done);
        voice.advance(count);
        done += count;
    }
}
} // namespace

void zolMixer::mixTracks(zolMusicChannel& channel, zolModReplay& replay, const zolMixKernels& kernels,
                         unsigned int quality, bool stereoOut, unsigned int frames, int32_t* left, int32_t* right) {
    const zolTrackFn track = kernels.track[stereoOut ? 1 : 0];
    const unsigned int tracks = replay.trackCount();
    const FineReading reading(kernels, quality, stereoOut);
    const bool squareRoot = replay.squareRootPans();
    // A voice that is not sounding neither adds nor moves until its next note: its gains are
    // not worked out.
    if (quality && tracks && replay.voice(0).wide) {
        for (unsigned int t = 0; t < tracks; ++t) {
            zolReplayVoice& voice = replay.voice(t);
            if (!voice.sounding) continue;
            mixFineTrack(voice,
                         trackGains(static_cast<int32_t>(channel.trackMixVolume[t].load(relaxed)),
                                    static_cast<int32_t>(channel.trackPan[t].load(relaxed)), stereoOut, squareRoot),
                         reading, frames, left, right);
        }
        return;
    }
    // Sounding tracks go in pairs; an odd one out, or one whose gains are 0, alone.
    zolReplayVoice* waiting = nullptr;
    zolPanGains waitingGains{0, 0};
    for (unsigned int t = 0; t < tracks; ++t) {
        zolReplayVoice& voice = replay.voice(t);
        if (!voice.sounding) continue;
        const zolPanGains g = trackGains(static_cast<int32_t>(channel.trackMixVolume[t].load(relaxed)),
                                        static_cast<int32_t>(channel.trackPan[t].load(relaxed)), stereoOut, squareRoot);
        if (voice.sixteenBit && voice.wide) {
            mixFineTrack(voice, g, reading, frames, left, right);
        } else if (silent(g)) {
            mixTrack(voice, g, track, frames, left, right);
        } else if (!waiting) {
            waiting = &voice;
            waitingGains = g;
        } else {
            mixTrackPair(*waiting, voice, waitingGains, g, kernels, stereoOut, frames, left, right);
            waiting = nullptr;
        }
    }
    if (waiting) mixTrack(*waiting, waitingGains, track, frames, left, right);
}

zolEndReason zolMixer::renderReplay(zolMusicChannel& channel, const zolMixKernels& kernels, unsigned int quality,
                                    bool stereoOut, unsigned int frames, int32_t* left, int32_t* right) {
    zolModReplay& replay = *channel.replay;
    unsigned int done = 0;
    while (done < frames) {
        if (replay.framesLeft == 0) {
            if (!replay.tick()) return ZOL_EVENT_REACHED_END;
            publishReplay(channel, replay);
            replay.framesLeft = replay.tickFrames();
            continue;
        }
        const unsigned int count = frames - done < replay.framesLeft ? frames - done : replay.framesLeft;
        mixTracks(channel, replay, kernels, quality, stereoOut, count, left + done, right + done);
        done += count;
        replay.framesLeft -= count;
    }
    return 0;
}

uint32_t zolMixer::replayBound(const zolMusicChannel& channel, unsigned int quality) {
    // Pan gains reach 2 x 64, samples 128 x zolTrackSampleScale; the quality modes' kernels may
    // overshoot up to 16-bit data's full range.
    const uint32_t sample = quality ? 32768u : 128u * static_cast<uint32_t>(zolTrackSampleScale);
    return channel.trackCount.load(relaxed) * 128u * sample;
}

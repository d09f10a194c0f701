// A replaying music channel over part of a sub-block: runs the song's ticks as their frames
// come due and mixes one voice per track into the sums.
#include "channel/zolModReplay.hpp"
#include "channel/zolVolumeScale.hpp"
#include "speaker/zolMixer.hpp"
#include "zolMusicChannel.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
// The track kernels weigh a signed 8-bit sample x 128, half an 8-bit sound's weight, so that
// four tracks at full volume, two to a side as on the Amiga, fill the output.
constexpr int32_t trackSampleScale = 128;

} // namespace

void zolMixer::publishReplay(zolMusicChannel& channel, const zolModReplay& replay) {
    const unsigned int tracks = replay.trackCount();
    channel.currentOrder.store(replay.order(), relaxed);
    channel.currentPattern.store(channel.orderTable[replay.order()], relaxed);
    channel.rowOffset.store(replay.row() * tracks, relaxed);
    const unsigned int mix = channel.mixVolume.load(relaxed);
    for (unsigned int t = 0; t < tracks; ++t) {
        const unsigned int volume = replay.trackVolume(t);
        channel.trackVolume[t].store(volume, relaxed);
        channel.trackMixVolume[t].store(zolScaleVolume(volume, mix), relaxed);
    }
}

void zolMixer::mixTracks(zolMusicChannel& channel, zolModReplay& replay, const zolMixKernels& kernels, bool stereoOut,
                         unsigned int frames, int32_t* left, int32_t* right) {
    for (unsigned int t = 0; t < replay.trackCount(); ++t) {
        zolReplayVoice& voice = replay.voice(t);
        const int32_t gain = static_cast<int32_t>(channel.trackMixVolume[t].load(relaxed));
        int32_t gainLeft = gain;
        int32_t gainRight = 0;
        if (stereoOut) {
            // The pan law of sound channels: both gains at the centre, else 2 x gain shared.
            const int32_t pan = static_cast<int32_t>(channel.trackPan[t].load(relaxed));
            gainRight = pan == 128 ? gain : (2 * gain * pan) >> 8;
            if (pan != 128) gainLeft = 2 * gain - gainRight;
        }
        if (gainLeft == 0 && gainRight == 0) {
            voice.play(frames, [](const unsigned char*, uint64_t, unsigned int) {});
            continue;
        }
        const uint64_t step = voice.step;
        const zolTrackFn track = kernels.track[stereoOut ? 1 : 0];
        int32_t* outLeft = left;
        int32_t* outRight = right;
        voice.play(frames, [&](const unsigned char* data, uint64_t cursor, unsigned int count) {
            zolMixTrackRun run;
            run.data = reinterpret_cast<const signed char*>(data + (cursor >> 32));
            run.fraction = static_cast<uint32_t>(cursor) >> 16;
            run.step = step >> 16 < 0xFFFFFFFFu ? static_cast<uint32_t>(step >> 16) : 0xFFFFFFFFu;
            run.available = voice.blockBytes - static_cast<uint32_t>(cursor >> 32);
            run.count = count;
            track(run, gainLeft, gainRight, outLeft, outRight);
            outLeft += count;
            outRight += count;
        });
    }
}

bool zolMixer::renderReplay(zolMusicChannel& channel, const zolMixKernels& kernels, bool stereoOut, unsigned int frames,
                            int32_t* left, int32_t* right) {
    zolModReplay& replay = *channel.replay;
    unsigned int done = 0;
    while (done < frames) {
        if (replay.framesLeft == 0) {
            if (!replay.tick()) return true;
            publishReplay(channel, replay);
            replay.framesLeft = replay.tickFrames();
            continue;
        }
        const unsigned int count = frames - done < replay.framesLeft ? frames - done : replay.framesLeft;
        mixTracks(channel, replay, kernels, stereoOut, count, left + done, right + done);
        done += count;
        replay.framesLeft -= count;
    }
    return false;
}

uint32_t zolMixer::replayBound(const zolMusicChannel& channel) {
    // Pan gains reach 2 x 64, samples 128 x trackSampleScale.
    return channel.trackCount.load(relaxed) * 128u * 128u * static_cast<uint32_t>(trackSampleScale);
}

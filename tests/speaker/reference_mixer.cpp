// The mixer written as the plain frame loop: every output frame visits every collected
// channel. The library's mixer must produce the same bytes and channel states.
#include <stdint.h>
#include <string.h>

#include "speaker/zolMixer.hpp"
#include "speaker/zolPanLaw.hpp"
#include "speaker/zolBiquad.hpp"
#include "speaker/zolSincTables.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolTestAccess.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;

// Sample data may start at any byte of an image, so 16-bit samples are read bytewise.
inline int32_t readSample16(const unsigned char* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// Little-endian whatever the host, at any alignment of the host's buffer.
inline void writeSample16(unsigned char* p, int32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

inline int32_t clamp(int64_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : static_cast<int32_t>(v));
}

// A side's weights at a pan other than the centre: the linear law's shares of twice the gain, or
// the constant-power law's table entries k and 256 - k times the gain, rounded (pan 255 takes
// entry 256: the right side alone).
void sideWeights(int32_t gain, uint32_t pan, bool constantPower, int32_t& left, int32_t& right) {
    const int32_t k = pan >= 255 ? 256 : static_cast<int32_t>(pan);
    const int32_t both = 2 * gain;
    right = constantPower ? (gain * zolConstantPowerTable[256 - k] + 8192) >> 14 : (both * static_cast<int32_t>(pan)) >> 8;
    left = constantPower ? (gain * zolConstantPowerTable[k] + 8192) >> 14 : both - right;
}

// The set a filter's glide gives the frame.
zolBiquadCoefficients filterSet(const zolFilterVoice& f) {
    const unsigned int glide = ZOL_FILTER_GLIDE_FRAMES;
    const auto at = [&f, glide](int32_t zolBiquadCoefficients::*c) -> int32_t {
        if (f.glided >= glide) return f.to.*c;
        const int64_t step = f.glided / (glide / 8) + 1;
        return static_cast<int32_t>(f.from.*c + (static_cast<int64_t>(f.to.*c) - f.from.*c) * step / 8);
    };
    return {at(&zolBiquadCoefficients::b0), at(&zolBiquadCoefficients::b1), at(&zolBiquadCoefficients::b2),
            at(&zolBiquadCoefficients::a1), at(&zolBiquadCoefficients::a2)};
}

// A filtered sample: its block's output at the frame's place in the block, written out, the
// output limited to twice full scale (x 128).
int32_t filterSample(const zolFilterVoice& f, zolBiquadHistory& h, int32_t x) {
    const unsigned int k = h.phase;
    int32_t in[6] = {h.x2, h.x1, h.inputs[0], h.inputs[1], h.inputs[2], 0};
    in[2 + k] = x;
    int64_t forward = 0;
    for (unsigned int c = 0; c < 6; ++c) forward += static_cast<int64_t>(f.block.column[c][k]) * in[c];
    const int64_t sum = forward * 128 + static_cast<int64_t>(f.block.column[6][k]) * h.y1 +
                        static_cast<int64_t>(f.block.column[7][k]) * h.y2;
    const int32_t y = static_cast<int32_t>((sum + (1 << 27)) >> 28);
    if (k == 3) {
        h = zolBiquadHistory{x, in[4], y, h.outputs[2], {}, {}, 0};
    } else {
        h.inputs[k] = x, h.outputs[k] = y;
        h.phase = k + 1;
    }
    const int32_t limit = (1 << 23) - 1;
    return y < -limit ? -limit : (y > limit ? limit : y);
}

// A fade's level after its first done frames: whole units, linear, rounded toward its start.
unsigned int rampLevel(const zolVolumeRamp& r) {
    const unsigned int distance = r.to > r.from ? r.to - r.from : r.from - r.to;
    const unsigned int moved = static_cast<unsigned int>(static_cast<uint64_t>(r.done) * distance / r.frames);
    return r.to > r.from ? r.from + moved : r.from - moved;
}
} // namespace

void zolTestAccess::referenceMix(zolSpeaker& speaker, unsigned char* buffer, int bytes) {
    const unsigned int musicChannelCount = speaker.musicChannelCount;
    zolMusicChannel* const musicChannels = speaker.musicChannels;
    zolMusicChannel** const activeMusicChannels = speaker.activeMusicChannels;
    const unsigned int soundChannelCount = speaker.state->soundVoiceCount(); // the pool and its hidden voices
    zolSoundChannel* const soundChannels = speaker.soundChannels;
    zolSoundChannel** const activeSoundChannels = speaker.activeSoundChannels;
    const unsigned int outputRate = speaker.outputRate;
    const unsigned int outputStereo = speaker.outputStereo;
    const unsigned int output16Bit = speaker.output16Bit;
    const unsigned int quality = speaker.state->qualityFlags.load(relaxed);
    zolGroupFade& soundsFade = speaker.state->soundsFade;
    // The sound group's volume, and every voice's gain within it.
    const auto applySoundsLevel = [&](unsigned int v) {
        const unsigned int group = v > 64 ? 64 : v;
        speaker.volumeSoundsLevel.store(group, relaxed);
        for (unsigned int i = 0; i < soundChannelCount; ++i)
            soundChannels[i].applyVolume(soundChannels[i].volumeLevel.load(relaxed), group);
    };

    // Source frame f of a channel's data.
    const auto readFrom = [](const unsigned char* data, bool is8Bit, bool isStereo, uint32_t frame, int32_t& s1,
                             int32_t& s2) {
        s2 = 0;
        if (is8Bit) {
            if (isStereo) {
                s1 = (data[2 * static_cast<size_t>(frame)] - 128) * 256;
                s2 = (data[2 * static_cast<size_t>(frame) + 1] - 128) * 256;
            } else {
                s1 = (data[frame] - 128) * 256;
            }
        } else if (isStereo) {
            s1 = readSample16(data + 4 * static_cast<size_t>(frame));
            s2 = readSample16(data + 4 * static_cast<size_t>(frame) + 2);
        } else {
            s1 = readSample16(data + 2 * static_cast<size_t>(frame));
        }
    };
    const auto readFrame = [&readFrom](const zolSoundChannel& channel, uint32_t frame, int32_t& s1, int32_t& s2) {
        readFrom(channel.sampleData.load(relaxed), channel.is8Bit.load(relaxed), channel.isStereo.load(relaxed), frame,
                 s1, s2);
    };

    // The quality mode's frame of one channel: a 32.32 position made of the cursor and the 24
    // bits below it (kept only while nobody else moved the cursor), the exact or the 24.8 step,
    // and the frame read at the position or between it and the next one (the loop's first frame
    // after the last, or the last again for a sound that ends). False when the channel stopped.
    const auto fetchFine = [&readFrom, &readFrame](zolSoundChannel& channel, unsigned int quality, int32_t& s1,
                                                   int32_t& s2) {
        const bool looping = channel.looping.load(relaxed);
        // A looping channel plays up to its loop's end, then wraps back by the loop's length;
        // without a region the loop is the whole data.
        const uint32_t loopEnd = looping ? channel.loopEnd.load(relaxed) : 0;
        const uint64_t end = static_cast<uint64_t>(loopEnd ? loopEnd : channel.end.load(relaxed)) << 24;
        const uint64_t loopStart = loopEnd ? static_cast<uint64_t>(channel.loopStart.load(relaxed)) << 24 : 0;
        const uint32_t cursor = channel.cursor.load(relaxed);
        uint64_t position = static_cast<uint64_t>(cursor) << 24;
        if (cursor == channel.fine.storedCursor) position |= channel.fine.fraction;
        if (looping && position >= end) position -= end - loopStart;
        bool playing = position < end;
        if (playing) {
            const uint32_t frame = static_cast<uint32_t>(position >> 32);
            const uint32_t lastFrame = static_cast<uint32_t>((end - 1) >> 32);
            int32_t a1, a2, b1, b2;
            readFrame(channel, frame, a1, a2);
            readFrame(channel, frame < lastFrame ? frame + 1 : (looping ? static_cast<uint32_t>(loopStart >> 32) : lastFrame),
                      b1, b2);
            const int32_t weight =
                quality & ZOL_QUALITY_INTERPOLATE ? static_cast<int32_t>(static_cast<uint32_t>(position) >> 18) : 0;
            s1 = a1 + (((b1 - a1) * weight) >> 14);
            s2 = a2 + (((b2 - a2) * weight) >> 14);
            const uint64_t step = quality & (ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_SINC)
                                      ? channel.fine.step
                                      : static_cast<uint64_t>(channel.step) << 24;
            // At a step of one frame from a whole frame the band-limited frames are the source's
            // own (the weight above is 0 there).
            if (quality & ZOL_QUALITY_SINC && !(step == (1ull << 32) && static_cast<uint32_t>(position) == 0)) {
                // The kernel's taps about the position, each frame past the last read as the
                // loop's from its first on (or the last again), each before the first as silence.
                const zolSincTable& table = zolSincTableFor(step);
                const uint32_t loopFirst = looping ? static_cast<uint32_t>(loopStart >> 32) : lastFrame;
                const int64_t loopFrames = static_cast<int64_t>(lastFrame) - loopFirst + 1;
                const uint32_t fraction = static_cast<uint32_t>(position);
                const int16_t* row = zolSincRowOf(table, fraction);
                const int32_t w = zolSincWeightOf(table, fraction);
                const unsigned char* data = channel.sampleData.load(relaxed);
                const bool is8Bit = channel.is8Bit.load(relaxed), isStereo = channel.isStereo.load(relaxed);
                int32_t halves1[2] = {0, 0}, halves2[2] = {0, 0};
                for (unsigned int j = 0; j < table.taps; ++j) {
                    const int64_t k = static_cast<int64_t>(frame) - (table.taps / 2 - 1) + j;
                    int32_t tap1 = 0, tap2 = 0;
                    if (k >= 0)
                        readFrom(data, is8Bit, isStereo,
                                 k <= lastFrame ? static_cast<uint32_t>(k)
                                                : loopFirst + static_cast<uint32_t>((k - lastFrame - 1) % loopFrames),
                                 tap1, tap2);
                    const int32_t c = zolSincCoefficient(row, table.taps, j, w);
                    const unsigned int half = zolSincInFirstHalf(j) ? 0 : 1;
                    halves1[half] += c * tap1;
                    halves2[half] += c * tap2;
                }
                s1 = zolSincSample(zolSincHalves(halves1[0], halves1[1]));
                s2 = zolSincSample(zolSincHalves(halves2[0], halves2[1]));
            }
            position += step;
            // The largest position a 24.8 cursor holds; a step past it stops there.
            const uint64_t limit = (1ull << 56) - 1;
            if (position > limit) position = limit;
        }
        channel.fine.fraction = static_cast<uint32_t>(position) & 0xFFFFFF;
        channel.fine.storedCursor = static_cast<uint32_t>(position >> 24);
        channel.cursor.store(channel.fine.storedCursor, relaxed);
        if (!playing) channel.stop();
        return playing;
    };

    // Playbacks that host threads stopped since the last block end here; each is reported once.
    unsigned int musicPlaying = 0;
    for (unsigned int i = 0; i < musicChannelCount; ++i) {
        if (musicChannels[i].playing()) activeMusicChannels[musicPlaying++] = &musicChannels[i];
        if (musicChannels[i].playState.load(relaxed) & zolChannel::stateStopped)
            speaker.state->musicEnded(i, musicChannels[i].stopReason);
    }
    unsigned int soundPlaying = 0;
    for (unsigned int i = 0; i < soundChannelCount; ++i) {
        if (soundChannels[i].playing()) activeSoundChannels[soundPlaying++] = &soundChannels[i];
        if (soundChannels[i].playState.load(relaxed) & zolChannel::stateStopped)
            speaker.state->soundEnded(i, soundChannels[i].stopReason);
    }

    // Music channels add nothing, so without a sound channel the block is silence; a group
    // fade then moves on by the block's frames at once.
    (void)musicPlaying;
    if (soundPlaying == 0) {
        memset(buffer, output16Bit ? 0 : 128, static_cast<size_t>(bytes));
        if (soundsFade.active()) {
            zolVolumeRamp& ramp = soundsFade.ramp;
            const unsigned int frames = static_cast<unsigned int>(bytes) / ((output16Bit ? 2u : 1u) << outputStereo);
            ramp.done = frames >= ramp.frames - ramp.done ? ramp.frames : ramp.done + frames;
            applySoundsLevel(rampLevel(ramp));
            if (ramp.done == ramp.frames) soundsFade.stop();
        }
        return;
    }

    // Positioned voices: their gains and pitch for this block, gliding there from the last
    // block's, are the mixer's own per-block step; the frames below apply them one by one.
    const bool spaceInUse = speaker.state->spaceInUse.load(relaxed);
    zolMixer::placeVoices(speaker, soundPlaying,
                          static_cast<unsigned int>(bytes) / ((output16Bit ? 2u : 1u) << outputStereo));
    const auto glideOf = [&](const zolSoundChannel& channel) -> zolSpaceGlide* {
        zolSpaceGlide& glide = speaker.state->spaceGlides[&channel - soundChannels];
        return spaceInUse && glide.placed ? &glide : nullptr;
    };

    const unsigned int samples = output16Bit ? static_cast<unsigned int>(bytes) >> 1 : static_cast<unsigned int>(bytes);
    unsigned int k = 0;
    while (k < samples) {
        // 64-bit sums: no number of channels can overflow them before clipping.
        int64_t accL = 0;
        int64_t accR = 0;
        // The group's fade steps before any channel reads its gain.
        if (soundsFade.active()) {
            zolVolumeRamp& ramp = soundsFade.ramp;
            if (ramp.done == ramp.frames) {
                soundsFade.stop();
                applySoundsLevel(ramp.to);
            } else if (rampLevel(ramp) != speaker.volumeSoundsLevel.load(relaxed)) {
                applySoundsLevel(rampLevel(ramp));
            }
        }
        for (unsigned int c = 0; c < soundPlaying; ++c) {
            zolSoundChannel& channel = *activeSoundChannels[c];
            const unsigned int index = static_cast<unsigned int>(&channel - soundChannels);
            if (channel.playState.load(relaxed) != 0) {
                if (channel.playState.load(relaxed) & zolChannel::stateStopped)
                    speaker.state->soundEnded(index, channel.stopReason);
                continue;
            }
            // A filter's setting is taken as the voice's frame begins.
            zolFilterTake(channel.filterSlot->shared, channel.filterSlot->voice, channel.playback.load(relaxed));
            if (channel.rateChanged.load(relaxed)) {
                channel.rateChanged.store(false, relaxed);
                const uint64_t frequency = channel.playFrequency.load(relaxed);
                channel.step = static_cast<uint32_t>((frequency << 16) / (static_cast<uint64_t>(outputRate) << 8));
                // 32.32 source frames per output frame, at most 2^23 frames.
                const uint64_t exact = (frequency << 32) / outputRate;
                channel.fine.step = exact < (1ull << 55) ? exact : (1ull << 55);
                // A doppler pitch (Q16) scales the exact step, and the 24.8 step is its whole part.
                const zolSpaceGlide* glide = glideOf(channel);
                if (glide && glide->pitch != 65536) {
                    const uint64_t step = channel.fine.step;
                    const uint64_t pitched = (step >> 16) * glide->pitch + (((step & 0xFFFF) * glide->pitch) >> 16);
                    channel.fine.step = pitched < (1ull << 55) ? pitched : (1ull << 55);
                    channel.step = static_cast<uint32_t>(channel.fine.step >> 24);
                }
            }
            if (channel.ramping.load(relaxed)) {
                zolVolumeRamp& ramp = channel.ramp;
                if (ramp.done == ramp.frames) {
                    channel.ramping.store(false, relaxed);
                    channel.applyVolume(ramp.to, speaker.volumeSoundsLevel.load(relaxed));
                    if (ramp.endReason) {
                        channel.stop();
                        speaker.state->soundEnded(index, ramp.endReason);
                        continue;
                    }
                } else if (rampLevel(ramp) != channel.volumeLevel.load(relaxed)) {
                    channel.applyVolume(rampLevel(ramp), speaker.volumeSoundsLevel.load(relaxed));
                }
            }
            int32_t s1;
            int32_t s2;
            if (quality) {
                if (!fetchFine(channel, quality, s1, s2)) {
                    speaker.state->soundEnded(index, ZOL_EVENT_REACHED_END);
                    continue;
                }
            } else {
                uint32_t cursor = channel.cursor.load(relaxed);
                // As above: a loop region, or the whole data.
                uint32_t limit = channel.end.load(relaxed);
                if (channel.looping.load(relaxed)) {
                    const uint32_t loopEnd = channel.loopEnd.load(relaxed);
                    const uint32_t loopStart = loopEnd ? channel.loopStart.load(relaxed) : 0;
                    if (loopEnd) limit = loopEnd;
                    if (cursor >= limit) cursor -= limit - loopStart;
                }
                if (cursor >= limit) {
                    channel.cursor.store(cursor, relaxed);
                    channel.stop();
                    speaker.state->soundEnded(index, ZOL_EVENT_REACHED_END);
                    continue;
                }
                readFrame(channel, cursor >> 8, s1, s2);
                channel.cursor.store(cursor + channel.step, relaxed);
            }
            const int32_t gain = static_cast<int32_t>(channel.mixVolume.load(relaxed));
            zolSpaceGlide* const glide = glideOf(channel);
            const bool constantPower = spaceInUse && channel.space->panLaw.load(relaxed) == ZOL_PAN_CONSTANT_POWER;
            const bool stereoData = channel.isStereo.load(relaxed);
            // A filtered voice's samples go through its section (7 bits more) and are limited.
            zolFilterVoice& filter = channel.filterSlot->voice;
            const bool filtered = filter.active && gain != 0;
            int32_t y1 = 0;
            int32_t y2 = 0;
            if (filtered) {
                zolFilterUse(filter, filterSet(filter)); // a new set begins a new block
                y1 = filterSample(filter, filter.history[0], s1);
                y2 = stereoData ? filterSample(filter, filter.history[1], s2) : 0;
                if (filter.glided < ZOL_FILTER_GLIDE_FRAMES) ++filter.glided;
            }
            if (glide) {
                // The voice at its gain, mono (stereo data as the mean of its sides), at each
                // side's gain of this frame (Q14), then the glide moves one frame on.
                const int64_t voice =
                    filtered ? static_cast<int64_t>((y1 * gain + y2 * gain) >> 7)
                             : static_cast<int64_t>(gain) * s1 + (stereoData ? static_cast<int64_t>(gain) * s2 : 0);
                const int shift = stereoData ? 15 : 14;
                accL += (voice * (glide->level[0] >> 16)) >> shift;
                if (outputStereo) accR += (voice * (glide->level[1] >> 16)) >> shift;
                glide->advance();
            } else if (filtered) {
                const uint32_t pan = channel.panPosition.load(relaxed);
                if (!outputStereo) {
                    accL += (y1 * gain + y2 * gain) >> 7;
                } else if (pan == 128) {
                    accL += (y1 * gain) >> 7;
                    accR += ((stereoData ? y2 : y1) * gain) >> 7;
                } else {
                    int32_t left, right;
                    sideWeights(gain, pan, constantPower, left, right);
                    accL += (y1 * left + y2 * left) >> 7;
                    accR += (y1 * right + y2 * right) >> 7;
                }
            } else if (!outputStereo) {
                accL += gain * s1;
                if (channel.isStereo.load(relaxed)) accL += gain * s2;
            } else {
                const uint32_t pan = channel.panPosition.load(relaxed);
                if (pan == 128) {
                    accL += gain * s1;
                    accR += gain * (channel.isStereo.load(relaxed) ? s2 : s1);
                } else {
                    int32_t left, right;
                    sideWeights(gain, pan, constantPower, left, right);
                    const int32_t signal = channel.isStereo.load(relaxed) ? s1 + s2 : s1;
                    accL += static_cast<int64_t>(left) * signal;
                    accR += static_cast<int64_t>(right) * signal;
                }
            }
            if (channel.ramping.load(relaxed)) ++channel.ramp.done;
        }
        if (soundsFade.active()) ++soundsFade.ramp.done;
        if (output16Bit) {
            writeSample16(buffer + 2 * static_cast<size_t>(k++), clamp(accL >> 7, -32768, 32767));
            if (outputStereo) writeSample16(buffer + 2 * static_cast<size_t>(k++), clamp(accR >> 7, -32768, 32767));
        } else {
            buffer[k++] = static_cast<unsigned char>(clamp(accL >> 15, -128, 127) + 128);
            if (outputStereo) buffer[k++] = static_cast<unsigned char>(clamp(accR >> 15, -128, 127) + 128);
        }
    }
}

// What a zolStream keeps behind its one pointer: the decoder and its file (made by load), the
// loop settings (the host's), the ring (made by playStream, filled by the speaker's feeder,
// read by the mixer) and the mixer's read position.
#ifndef ZOL_ASSET_STREAM_STATE_HPP
#define ZOL_ASSET_STREAM_STATE_HPP

#include <stdint.h>

#include <atomic>
#include <memory>

#include "asset/codec/zolDecoder.hpp"
#include "asset/codec/zolDownmix.hpp"
#include "asset/zolAssetFile.hpp"
#include "asset/zolStreamRing.hpp"
#include "platform/zolLock.hpp"

class zolStreamFeeder;

// Frames the feeder decodes at a time, and the first block playStream decodes itself.
const unsigned int zolStreamFeedFrames = 2048;
// Frames a seek decodes before the frame it lands on, for the band-limited mode to read behind
// the position as it reads a sound's frames there.
const unsigned int zolStreamHistoryFrames = 64;

struct zolStreamState {
    // Made by load; read-only while the stream plays.
    std::unique_ptr<unsigned char[]> copy; // the image, when load copied it
    zolAssetFile file;                     // the file, when loaded from one: read as it plays
    std::unique_ptr<zolDecoder> decoder;
    const char* codecName = nullptr; // static text
    unsigned int rate = 0;
    unsigned int channels = 0;     // 1 or 2, as the ring holds them
    unsigned int fileChannels = 0; // as the decoder gives them
    zolStereoMix downmix;          // for files of more than two channels
    std::unique_ptr<int16_t[]> scratch; // fileChannels x zolStreamFeedFrames, for the downmix
    std::unique_ptr<int16_t[]> seekBlock; // channels x zolStreamFeedFrames: a seek's first frames
    uint64_t length = UINT64_MAX;
    zolLoopPoints fileLoop;
    const char* refusal = "";

    // The loop region, set by the host under settings, read by the feeder under it.
    zolLock settings;
    uint64_t loopFrom = 0;
    uint64_t loopTo = UINT64_MAX;
    std::atomic<bool> looping{false};
    std::atomic<unsigned int> loopTimes{0}; // 0: for ever
    std::atomic<unsigned long long> underruns{0};

    zolStreamRing ring;
    // The feeder's (playStream's before the playback starts): the frame the decoder gives next,
    // and how many times it has gone round the loop since the playback or a seek began.
    uint64_t decoded = 0;
    unsigned int wraps = 0;
    // The mixer's: the first frame not yet read (also read by hosts), the 8-bit fraction past
    // it and the quality modes' 24 bits below that (0 in the default mode), and the 24.8 and
    // 32.32 steps of the output rate.
    std::atomic<uint64_t> played{0};
    uint32_t fraction = 0;
    uint32_t fineFraction = 0;
    uint32_t step = 0;
    uint64_t fineStep = 0;

    // Written under the feeder's lock: the feeder that feeds it (atomic, so that an unbinding
    // may find it without one), and the channel and playback it feeds.
    std::atomic<zolStreamFeeder*> feeder{nullptr};
    unsigned int channel = 0;
    unsigned int playbackId = 0;

    // Back to the first frame, ring empty, for a new playback. 0; -300 when the decoder cannot
    // seek there.
    int rewind();
    // Decodes into the ring while it has room (at most limit frames), seeking at the loop's
    // end while looping, and finishes the ring at the file's end or at damaged data.
    void fill(unsigned int limit);
    // The feeder's side of a seek on a playing stream: where a seek to frame lands (a looping
    // stream's frame at or past its loop's end is the loop's start; a frame past a known length
    // is the length), and the decoder moved there with seekBlock holding *got frames from *first
    // on (up to zolStreamHistoryFrames before frame). True when no frame follows those (the
    // file's end, a failed seek).
    uint64_t seekTarget(uint64_t frame);
    bool decodeFrom(uint64_t frame, uint64_t* first, unsigned int* got);
    // The mixer's side, under the driver's lock: the ring restarts at first with those frames,
    // read on from frame.
    void restartAt(uint64_t first, uint64_t frame, unsigned int got, bool ends);
    // Up to frames frames from the decoder, as the ring holds them (mixed down to stereo).
    int decode(int16_t* out, unsigned int frames, unsigned int* got);
    // The region a looping playback repeats: the host's, else the file's, else the whole file.
    void restoreFileLoop();
};

// The frame of the file the mixer reads next, folded into the loop once it has passed it.
uint64_t zolStreamFramePlayed(zolStreamState& stream);

#endif

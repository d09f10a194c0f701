#include "zolMusicChannel.hpp"

#include <string.h>

#include "asset/zolStreamState.hpp"
#include "channel/zolModReplay.hpp"
#include "channel/zolVolumeScale.hpp"
#include "speaker/zolStreamFeeder.hpp"
#include "zolDriver.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
} // namespace

zolMusicChannel::zolMusicChannel()
    : moduleData(nullptr), patternData(nullptr), trackCount(0), currentPattern(0), rowOffset(0),
      currentOrder(0), restartOrder(0), trackVolume(), trackMixVolume(), trackPan(), sampleLength(),
      sampleLoopStart(), sampleLoopLength(), sampleVolume(), sampleFinetune(), sampleStart(), moduleSize(0), music(nullptr),
      songLength(0), orderTable(), replay(nullptr), replaying(false), stream(nullptr), feeder(nullptr) {
    // A track plays at full volume until something sets it otherwise.
    for (std::atomic<unsigned int>& v : trackVolume) v.store(64, relaxed);
}

zolMusicChannel::~zolMusicChannel() {}

zolMusicChannel::zolMusicChannel(const zolMusicChannel& other) : zolChannel(other) { *this = other; }

zolMusicChannel& zolMusicChannel::operator=(const zolMusicChannel& other) {
    zolChannel::operator=(other);
    moduleData.store(other.moduleData.load(relaxed), relaxed);
    patternData = other.patternData;
    trackCount.store(other.trackCount.load(relaxed), relaxed);
    currentPattern.store(other.currentPattern.load(relaxed), relaxed);
    rowOffset.store(other.rowOffset.load(relaxed), relaxed);
    currentOrder.store(other.currentOrder.load(relaxed), relaxed);
    restartOrder = other.restartOrder;
    for (unsigned int t = 0; t < maxTracks; ++t) {
        trackVolume[t].store(other.trackVolume[t].load(relaxed), relaxed);
        trackMixVolume[t].store(other.trackMixVolume[t].load(relaxed), relaxed);
        trackPan[t].store(other.trackPan[t].load(relaxed), relaxed);
    }
    for (unsigned int k = 0; k < sampleSlots; ++k) {
        sampleLength[k] = other.sampleLength[k];
        sampleLoopStart[k] = other.sampleLoopStart[k];
        sampleLoopLength[k] = other.sampleLoopLength[k];
        sampleVolume[k] = other.sampleVolume[k];
        sampleFinetune[k] = other.sampleFinetune[k];
        sampleStart[k] = other.sampleStart[k];
    }
    moduleSize = other.moduleSize;
    music = other.music;
    songLength.store(other.songLength.load(relaxed), relaxed);
    memcpy(orderTable, other.orderTable, sizeof orderTable);
    replay = other.replay;
    replaying = other.replaying;
    stream.store(other.stream.load(relaxed), relaxed);
    feeder.store(other.feeder.load(relaxed), relaxed);
    return *this;
}

void zolMusicChannel::applyVolume(unsigned int level, unsigned int group) {
    volumeLevel.store(level, relaxed);
    const unsigned int mix = zolScaleVolume(level, group);
    mixVolume.store(mix, relaxed);
    const unsigned int tracks = trackCount.load(relaxed);
    for (unsigned int t = 0; t < tracks; ++t) trackMixVolume[t].store(zolScaleVolume(trackVolume[t].load(relaxed), mix), relaxed);
}

void zolMusicChannel::volume(unsigned int v) {
    const bool held = holdForVolume();
    applyVolume(v > 64 ? 64 : v, groupVolume->load(relaxed));
    if (held) mixLock->leaveCriticalSection();
}

void zolMusicChannel::pan(unsigned int p) {
    if (p > 255) p = 255;
    panPosition.store(p, relaxed);
    // The channel pan sets the spread of each track pair, not its direction.
    const unsigned int spread = ((255 - p) * 64) >> 8;
    const unsigned int tracks = trackCount.load(relaxed);
    for (unsigned int t = 0; t < tracks; t += 2) {
        trackPan[t].store(64 + spread, relaxed);
        trackPan[t + 1].store(192 - spread, relaxed);
    }
}

void zolMusicChannel::position(unsigned int pos) {
    if (zolStreamFeeder* streams = feeder.load(std::memory_order_acquire))
        if (zolStreamSeek(*streams, *this, pos)) return;
    if (!moduleData.load(relaxed)) return;
    const unsigned int order = pos >> 6;
    mixLock->enterCriticalSection();
    // A replay reaches every order of its song (XM and S3M have up to 256); the plain MOD mixer
    // steps through the channel's own 128-entry table.
    const unsigned int stored = songLength.load(relaxed);
    const unsigned int usable = replaying || stored < sizeof orderTable ? stored : sizeof orderTable;
    if (order >= usable) {
        mixLock->leaveCriticalSection();
        return;
    }
    currentOrder.store(order, relaxed);
    currentPattern.store(order < sizeof orderTable ? orderTable[order] : 0, relaxed);
    rowOffset.store((pos & 63) * trackCount.load(relaxed), relaxed);
    if (replaying) replay->jump(order, pos & 63);
    mixLock->leaveCriticalSection();
}

unsigned int zolMusicChannel::position() {
    if (stream.load(relaxed)) {
        // Under the lock, so that the stream is not unloaded meanwhile.
        mixLock->enterCriticalSection();
        zolStreamState* playing = stream.load(relaxed);
        const uint64_t frame = playing ? zolStreamFramePlayed(*playing) : 0;
        mixLock->leaveCriticalSection();
        if (playing) return static_cast<unsigned int>(frame);
    }
    const unsigned int tracks = trackCount.load(relaxed);
    if (tracks == 0) return 0;
    return rowOffset.load(relaxed) / tracks + currentOrder.load(relaxed) * 64;
}

unsigned int zolMusicChannel::length() {
    if (stream.load(relaxed)) {
        mixLock->enterCriticalSection();
        zolStreamState* playing = stream.load(relaxed);
        const uint64_t frames = playing ? playing->length : 0;
        mixLock->leaveCriticalSection();
        if (playing) return frames < 0xFFFFFFFFu ? static_cast<unsigned int>(frames) : 0xFFFFFFFFu;
    }
    if (!moduleData.load(relaxed)) return 0;
    return songLength.load(relaxed) * 64u;
}

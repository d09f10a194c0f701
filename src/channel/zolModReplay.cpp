#include "channel/zolModReplay.hpp"

#include <string.h>

#include "zolSpeaker.hpp"

std::unique_ptr<unsigned char[]> zolModReplay::swapImageCopy(std::unique_ptr<unsigned char[]> copy) {
    imageCopy.swap(copy);
    return copy;
}

std::unique_ptr<unsigned char[]> zolModReplay::swapWideCopy(std::unique_ptr<unsigned char[]> copy) {
    wideCopy.swap(copy);
    return copy;
}

void zolModReplay::start(const zolModSong& s, unsigned int rate, const unsigned long long* steps, bool once) {
    zolModSong song = s;
    if (song.tracks > maxTracks) song.tracks = maxTracks;
    if (song.length > zolModSong::orderEntries) song.length = zolModSong::orderEntries;
    if (song.restartOrder >= song.length) song.restartOrder = 0;
    prepare(song.tracks, song.image, song.size, wideCopy.get());
    flow = zolReplayFlow();
    proTracker.start(song, voices, imageCopy.get(), wideCopy.get(), flow);
    effects = &proTracker;
    endsOnWrap = true;
    fastTrackerCourse = false;
    begin(song.length, song.restartOrder, zolModSong::orderEntries, rate, steps, once);
}

void zolModReplay::start(const zolTrackerModule& module, unsigned int rate, const unsigned long long* steps, bool once) {
    const unsigned int trackCount = module.tracks < unsigned(maxTracks) ? module.tracks : unsigned(maxTracks);
    const unsigned int length = module.orders.size() < unsigned(maxOrders) ? static_cast<unsigned int>(module.orders.size()) : unsigned(maxOrders);
    const unsigned char* wide = module.wideBank.empty() ? nullptr : module.wideBank.data();
    prepare(trackCount, module.bank.data(), module.bank.size(), wide);
    for (zolReplayVoice& v : voices) v.shortestSounding = 1; // a sample of one frame plays
    flow = zolReplayFlow();
    fastTrackerCourse = module.format == zolTrackerModule::Format::fastTracker2;
    if (fastTrackerCourse) {
        fastTracker.start(module, voices, flow);
        effects = &fastTracker;
    } else {
        screamTracker.start(module, voices, flow);
        effects = &screamTracker;
    }
    // Scream Tracker's and FastTracker's single pass goes on past the song's end to rows not yet played.
    endsOnWrap = false;
    begin(length, module.restartOrder < length ? module.restartOrder : 0, maxOrders, rate, steps, once);
}

void zolModReplay::prepare(unsigned int trackCount, const unsigned char* image, size_t size,
                           const unsigned char* wide) {
    tracks = trackCount;
    for (unsigned int t = 0; t < maxTracks; ++t) {
        voices[t] = zolReplayVoice();
        voices[t].image = imageCopy ? imageCopy.get() : image;
        voices[t].imageSize = size;
        voices[t].wide = wide;
    }
}

void zolModReplay::begin(unsigned int length, unsigned int restart, unsigned int orderEntries, unsigned int rate,
                         const unsigned long long* steps, bool once) {
    songLength = length;
    restartOrder = restart;
    orderMask = orderEntries - 1;
    stepTable = steps;
    outputRate = rate;
    playOnce = once;
    ended = length == 0;
    wrapped = false;
    wrapCount = 0;
    counter = flow.speed - 1; // the first tick reads row 0
    songPosition = patternPosition = 0;
    playingOrder = playingRow = ticksIntoRow = 0;
    rowDelayLeft = 0;
    frameRemainder = 0;
    framesOfTick = 0;
    framesLeft = 0;
    carriedRow = 0;
    forgetVisits();
    if (!ended) skipOrders();
}

// Orders the song skips are passed over; a song of nothing else has ended.
void zolModReplay::skipOrders() {
    for (unsigned int passed = 0; effects->rowsOf(songPosition) == 0; ++passed) {
        if (passed >= songLength) {
            ended = true;
            return;
        }
        if (++songPosition >= songLength) {
            wrapped = true;
            ++wrapCount;
            songPosition = restartOrder;
        }
    }
}

void zolModReplay::jump(unsigned int order, unsigned int row) {
    songPosition = order < songLength ? order : 0;
    skipOrders();
    const unsigned int rows = effects->rowsOf(songPosition);
    patternPosition = rows ? row % rows : 0;
    counter = flow.speed - 1;
    rowDelayLeft = 0;
    wrapped = false;
    carriedRow = 0;
    forgetVisits();
}

bool zolModReplay::tick() {
    if (ended) return false;
    if (flow.stop) {
        ended = true;
        return false;
    }
    tempo = flow.tempo;
    flow.course = zolReplayFlow::Course();
    if (++counter >= flow.speed) counter = 0;
    ++ticksIntoRow;
    if (counter == 0 && rowDelayLeft == 0) {
        // A single pass ends where the song wraps or plays a row again that no pattern loop
        // repeats.
        if (playOnce && ((endsOnWrap && wrapped) || playedBefore(songPosition, patternPosition))) {
            ended = true;
            return false;
        }
        readRow();
    } else {
        effects->playTick(zolReplayTick{patternPosition, counter}, flow);
    }
    if (counter == 0) advanceRow();

    effects->updateSteps(stepTable, outputRate);
    // ProTracker's timer gives a tick of 2.5 / tempo seconds; a new tempo reaches the timer at
    // its next interrupt, so it times the tick after the one that set it.
    frameRemainder += 5ull * outputRate;
    framesOfTick = static_cast<unsigned int>(frameRemainder / (2 * tempo));
    frameRemainder -= static_cast<uint64_t>(framesOfTick) * 2 * tempo;
    return true;
}

void zolModReplay::readRow() {
    playingOrder = songPosition;
    playingRow = patternPosition;
    ticksIntoRow = 0;
    effects->playRow(playingOrder, playingRow, flow);
}

// After a row's first tick, and after each of its repeats: the row that comes next, as the
// row's delay and the course its effects asked for have it.
void zolModReplay::advanceRow() {
    const zolReplayFlow::Course& asked = flow.course;
    ++patternPosition;
    if (asked.rowDelay && rowDelayLeft == 0) rowDelayLeft = asked.rowDelay;
    if (rowDelayLeft && --rowDelayLeft) --patternPosition;
    // A loop takes the break row; a jump on the same row then starts its order at the top. In
    // FastTracker 2 the jump wins, at the row asked last, and a loop's jump back leaves its row
    // for the next pattern to start at.
    unsigned int breakRow = asked.breakRow;
    if (asked.patternLoop && !(fastTrackerCourse && asked.positionJump)) {
        patternPosition = breakRow;
        if (fastTrackerCourse) carriedRow = breakRow;
        breakRow = 0;
    }
    if (asked.positionJump) nextPosition(breakRow, false);
    else if (patternPosition >= effects->rowsOf(songPosition)) nextPosition(carriedRow, fastTrackerCourse);
}

// carried: row is the one a loop left (FastTracker 2), not a break's.
void zolModReplay::nextPosition(unsigned int row, bool carried) {
    const zolReplayFlow::Course& asked = flow.course;
    carriedRow = 0;
    patternPosition = row;
    songPosition = (asked.orderJump ? asked.jumpOrder : songPosition + 1) & orderMask;
    if (songPosition >= songLength) {
        wrapped = true;
        ++wrapCount;
        songPosition = restartOrder;
    }
    skipOrders();
    if (patternPosition < effects->rowsOf(songPosition)) return;
    // A break to a row past a shorter pattern's end starts it at its first. FT2 goes to a
    // loop's row that the pattern lacks, past its end, and so on to the next order; the replay
    // goes there at once.
    if (carried) nextPosition(0, false);
    else patternPosition = 0;
}

// A single pass ends at a row played before that no pattern loop repeats; in FastTracker 2 at
// a row played before with every track's loop count as it is now. Marks the row played.
bool zolModReplay::playedBefore(unsigned int order, unsigned int row) {
    const zolLoopCounts counts = fastTrackerCourse ? effects->loopCounts() : zolLoopCounts();
    if (!counts.any()) {
        const bool before = visited(order, row) && !effects->loopInProgress();
        markVisited(order, row);
        return before;
    }
    uint64_t hash = (counts.low * 0x9E3779B97F4A7C15ull) ^ (counts.high * 0xC2B2AE3D27D4EB4Full) ^ (static_cast<uint64_t>(order) << 8 | row);
    hash ^= hash >> 29;
    for (unsigned int probe = 0; probe < loopVisitCapacity; ++probe) {
        LoopVisit& v = loopVisits[(hash + probe) & (loopVisitCapacity - 1)];
        if (!v.used) {
            v = LoopVisit{counts, static_cast<uint16_t>(order), static_cast<uint16_t>(row), true};
            ++loopVisitCount;
            return false;
        }
        if (v.order == order && v.row == row && v.counts.low == counts.low && v.counts.high == counts.high) return true;
    }
    return true;
}

void zolModReplay::forgetVisits() {
    memset(rowsVisited, 0, sizeof rowsVisited);
    if (loopVisitCount)
        for (LoopVisit& v : loopVisits) v = LoopVisit();
    loopVisitCount = 0;
}

bool zolModReplay::visited(unsigned int order, unsigned int row) const {
    return (rowsVisited[order][row >> 6] >> (row & 63)) & 1;
}

void zolModReplay::markVisited(unsigned int order, unsigned int row) { rowsVisited[order][row >> 6] |= 1ull << (row & 63); }

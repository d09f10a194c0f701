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
    begin(song.length, song.restartOrder, zolModSong::orderEntries, rate, steps, once);
}

void zolModReplay::start(const zolTrackerModule& module, unsigned int rate, const unsigned long long* steps, bool once) {
    const unsigned int trackCount = module.tracks < unsigned(maxTracks) ? module.tracks : unsigned(maxTracks);
    const unsigned int length = module.orders.size() < unsigned(maxOrders) ? static_cast<unsigned int>(module.orders.size()) : unsigned(maxOrders);
    const unsigned char* wide = module.wideBank.empty() ? nullptr : module.wideBank.data();
    prepare(trackCount, module.bank.data(), module.bank.size(), wide);
    for (zolReplayVoice& v : voices) v.shortestSounding = 1; // a sample of one frame plays
    flow = zolReplayFlow();
    if (module.format == zolTrackerModule::Format::fastTracker2) {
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
    memset(rowsVisited, 0, sizeof rowsVisited);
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
    memset(rowsVisited, 0, sizeof rowsVisited);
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
        if (playOnce && ((endsOnWrap && wrapped) || (visited(songPosition, patternPosition) && !effects->loopInProgress()))) {
            ended = true;
            return false;
        }
        markVisited(songPosition, patternPosition);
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
    // A loop takes the break row; a jump on the same row then starts its order at the top.
    unsigned int breakRow = asked.breakRow;
    if (asked.patternLoop) {
        patternPosition = breakRow;
        breakRow = 0;
    }
    if (patternPosition >= effects->rowsOf(songPosition) || asked.positionJump) nextPosition(breakRow);
}

void zolModReplay::nextPosition(unsigned int row) {
    const zolReplayFlow::Course& asked = flow.course;
    patternPosition = row;
    songPosition = (asked.orderJump ? asked.jumpOrder : songPosition + 1) & orderMask;
    if (songPosition >= songLength) {
        wrapped = true;
        ++wrapCount;
        songPosition = restartOrder;
    }
    skipOrders();
    // A break to a row past a shorter pattern's end starts it at its first.
    if (patternPosition >= effects->rowsOf(songPosition)) patternPosition = 0;
}

bool zolModReplay::visited(unsigned int order, unsigned int row) const {
    return (rowsVisited[order][row >> 6] >> (row & 63)) & 1;
}

void zolModReplay::markVisited(unsigned int order, unsigned int row) { rowsVisited[order][row >> 6] |= 1ull << (row & 63); }

#include "channel/zolModReplay.hpp"

#include <string.h>

#include "zolSpeaker.hpp"

namespace {
constexpr unsigned int lastRow = zolModSong::rowsPerPattern - 1;
} // namespace

std::unique_ptr<unsigned char[]> zolModReplay::swapImageCopy(std::unique_ptr<unsigned char[]> copy) {
    imageCopy.swap(copy);
    return copy;
}

void zolModReplay::start(const zolModSong& s, unsigned int rate, const unsigned long long* steps, bool once) {
    zolModSong song = s;
    if (song.tracks > maxTracks) song.tracks = maxTracks;
    if (song.length > zolModSong::orderEntries) song.length = zolModSong::orderEntries;
    if (song.restartOrder >= song.length) song.restartOrder = 0;
    tracks = song.tracks;
    songLength = song.length;
    restartOrder = song.restartOrder;
    stepTable = steps;
    outputRate = rate;
    playOnce = once;
    ended = song.length == 0;
    wrapped = false;
    for (unsigned int t = 0; t < maxTracks; ++t) {
        voices[t] = zolReplayVoice();
        voices[t].image = imageCopy ? imageCopy.get() : song.image;
        voices[t].imageSize = song.size;
    }
    flow = zolReplayFlow();
    proTracker.start(song, voices, imageCopy.get(), flow);
    effects = &proTracker;
    counter = flow.speed - 1; // the first tick reads row 0
    songPosition = patternPosition = 0;
    playingOrder = playingRow = ticksIntoRow = 0;
    rowDelayLeft = 0;
    frameRemainder = 0;
    framesOfTick = 0;
    framesLeft = 0;
    memset(rowsVisited, 0, sizeof rowsVisited);
}

void zolModReplay::jump(unsigned int order, unsigned int row) {
    songPosition = order < songLength ? order : 0;
    patternPosition = row & lastRow;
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
        if (playOnce && (wrapped || (visited(songPosition, patternPosition) && !effects->loopInProgress()))) {
            ended = true;
            return false;
        }
        markVisited(songPosition, patternPosition);
        readRow();
    } else {
        effects->playTick(zolReplayTick{patternPosition, counter}, flow);
    }
    if (counter == 0) advanceRow();

    for (unsigned int t = 0; t < tracks; ++t) {
        zolReplayVoice& v = voices[t];
        const unsigned int period = v.period < zolSpeaker::periodCount ? v.period : zolSpeaker::periodCount - 1;
        v.step = stepTable ? stepTable[period] : 0;
    }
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
    if (patternPosition > lastRow || asked.positionJump) nextPosition(breakRow);
}

void zolModReplay::nextPosition(unsigned int row) {
    const zolReplayFlow::Course& asked = flow.course;
    patternPosition = row;
    songPosition = (asked.orderJump ? asked.jumpOrder : songPosition + 1) & (zolModSong::orderEntries - 1);
    if (songPosition >= songLength) {
        wrapped = true;
        songPosition = restartOrder;
    }
}

bool zolModReplay::visited(unsigned int order, unsigned int row) const { return (rowsVisited[order] >> row) & 1; }

void zolModReplay::markVisited(unsigned int order, unsigned int row) { rowsVisited[order] |= 1ull << row; }

#include "channel/zolModReplay.hpp"

#include <string.h>

#include "asset/zolModHeader.hpp"
#include "zolSpeaker.hpp"

namespace {
// ProTracker looks notes up in rows of 36 periods (its three octaves) and a 0; arpeggios read
// past a row's end into the next one, and those of the last row into the zeros after it.
constexpr unsigned int rowEntries = 37;
constexpr unsigned int notesPerRow = 36;
constexpr unsigned int firstNoteEntry = 12; // octave 1 of the speaker's seven
constexpr unsigned int periodEntries = 16 * rowEntries + 15;
constexpr unsigned int lowestPeriod = 113;
constexpr unsigned int highestPeriod = 856;
constexpr unsigned int highestVolume = 64;
constexpr unsigned int initialSpeed = 6;
constexpr unsigned int initialTempo = 125;
constexpr unsigned int lastRow = 63;
// One pass is cut after this many ticks (about six hours at 50 ticks a second).
constexpr uint64_t songTickLimit = 1u << 20;

const unsigned char vibratoTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                        224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                        212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

unsigned int bigEndian16(const unsigned char* at) { return (static_cast<unsigned int>(at[0]) << 8) | at[1]; }
} // namespace

struct zolProTrackerPeriods {
    unsigned short entry[periodEntries];
    zolProTrackerPeriods() {
        memset(entry, 0, sizeof entry);
        for (unsigned int row = 0; row < 16; ++row)
            for (unsigned int i = 0; i < notesPerRow; ++i)
                entry[row * rowEntries + i] = zolSpeaker::periodTable[row][firstNoteEntry + i];
    }
};

namespace {
// Built while the library loads, before any replay can run.
const zolProTrackerPeriods proTrackerPeriods;
const unsigned short* const periods = proTrackerPeriods.entry;
} // namespace

zolModReplay::Song zolModReplay::songOf(const unsigned char* image, size_t size) {
    Song s;
    s.image = image;
    s.size = size;
    s.tracks = zolModHeader::tracks(image);
    s.length = zolModHeader::usableSongLength(image);
    // 127 and any position outside the song mean its first order.
    const unsigned int restart = zolModHeader::restartPosition(image);
    s.restartOrder = restart < s.length && restart != 127 ? restart : 0;
    return s;
}

bool zolModReplay::invertsLoops(const Song& s) {
    const size_t rowBytes = 4 * static_cast<size_t>(s.tracks);
    for (unsigned int order = 0; order < s.length && order < orderEntries; ++order) {
        const size_t pattern = zolModHeader::headerBytes + zolModHeader::order(s.image, order) * rowsPerPattern * rowBytes;
        for (size_t cell = pattern; cell < pattern + rowsPerPattern * rowBytes && cell + 4 <= s.size; cell += 4)
            if ((s.image[cell + 2] & 0x0F) == 0x0E && (s.image[cell + 3] & 0xF0) == 0xF0 && (s.image[cell + 3] & 0x0F))
                return true;
    }
    return false;
}

std::unique_ptr<unsigned char[]> zolModReplay::swapImageCopy(std::unique_ptr<unsigned char[]> copy) {
    imageCopy.swap(copy);
    return copy;
}

void zolModReplay::start(const Song& s, unsigned int rate, const unsigned long long* steps, bool once) {
    song = s;
    if (song.tracks > maxTracks) song.tracks = maxTracks;
    if (song.length > orderEntries) song.length = orderEntries;
    if (song.restartOrder >= song.length) song.restartOrder = 0;
    stepTable = steps;
    outputRate = rate;
    playOnce = once;
    ended = song.length == 0;
    stopAfterTick = false;
    wrapped = false;
    loadSamples();
    memset(tracks, 0, sizeof tracks);
    for (unsigned int t = 0; t < maxTracks; ++t) {
        voices[t] = zolReplayVoice();
        voices[t].image = imageCopy ? imageCopy.get() : song.image;
        voices[t].imageSize = song.size;
        tracks[t].start = tracks[t].loopStart = tracks[t].sampleBase = tracks[t].waveStart = song.size;
    }
    speed = initialSpeed;
    tempo = newTempo = initialTempo;
    counter = speed - 1; // the first tick reads row 0
    songPosition = patternPosition = 0;
    playingOrder = playingRow = ticksIntoRow = 0;
    breakPosition = 0;
    positionJump = breakFlag = false;
    rowDelay = rowDelayLeft = 0;
    lowMask = 0xFF;
    frameRemainder = 0;
    framesOfTick = 0;
    framesLeft = 0;
    memset(rowsVisited, 0, sizeof rowsVisited);
}

void zolModReplay::loadSamples() {
    samples[0] = Sample{song.size, 0, 0, 0, 0, 1};
    const size_t base = zolModHeader::sampleBase(song.image, song.tracks);
    size_t offset = base;
    for (unsigned int k = 1; k < 32; ++k) {
        const zolModHeader::Sample record = zolModHeader::sample(song.image, k - 1);
        Sample& s = samples[k];
        s.offset = offset < song.size ? offset : song.size;
        s.lengthWords = record.lengthWords;
        s.finetune = record.finetune & 0x0F;
        s.volume = record.volume > highestVolume ? highestVolume : record.volume;
        s.repeatWords = record.loopStartWords;
        s.replenWords = record.loopLengthWords > 1 ? record.loopLengthWords : 1;
        // A loop reaching past the sample is cut at its end; one starting past it is none.
        if (s.repeatWords >= s.lengthWords) {
            s.repeatWords = 0;
            s.replenWords = 1;
        } else if (s.repeatWords + s.replenWords > s.lengthWords) {
            s.replenWords = s.lengthWords - s.repeatWords;
        }
        offset += 2 * static_cast<size_t>(record.lengthWords);
    }
}

void zolModReplay::jump(unsigned int order, unsigned int row) {
    songPosition = order < song.length ? order : 0;
    patternPosition = row & lastRow;
    counter = speed - 1;
    rowDelay = rowDelayLeft = 0;
    breakFlag = positionJump = false;
    breakPosition = 0;
    wrapped = false;
    memset(rowsVisited, 0, sizeof rowsVisited);
}

bool zolModReplay::tick() {
    if (ended) return false;
    if (stopAfterTick) {
        ended = true;
        return false;
    }
    tempo = newTempo;
    ++counter;
    ++ticksIntoRow;
    if (counter >= speed) {
        counter = 0;
        if (rowDelayLeft == 0) {
            // A single pass ends where the song wraps or plays a row again that no pattern
            // loop repeats.
            if (playOnce && (wrapped || (visited(songPosition, patternPosition) && !loopInProgress()))) {
                ended = true;
                return false;
            }
            markVisited(songPosition, patternPosition);
            readRow();
        } else {
            for (unsigned int t = 0; t < song.tracks; ++t) tickEffects(t);
        }
        ++patternPosition;
        if (rowDelay) {
            rowDelayLeft = rowDelay;
            rowDelay = 0;
        }
        if (rowDelayLeft && --rowDelayLeft) --patternPosition;
        if (breakFlag) {
            breakFlag = false;
            patternPosition = breakPosition;
            breakPosition = 0;
        }
        if (patternPosition > lastRow) nextPosition();
    } else {
        for (unsigned int t = 0; t < song.tracks; ++t) tickEffects(t);
    }
    if (positionJump) nextPosition();

    for (unsigned int t = 0; t < song.tracks; ++t) {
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
    // Bxx changes the song position while the row is read: the row's pattern is fixed first.
    const size_t row = zolModHeader::headerBytes +
                       (static_cast<size_t>(zolModHeader::order(song.image, playingOrder)) * rowsPerPattern + playingRow) *
                           song.tracks * 4;
    for (unsigned int t = 0; t < song.tracks; ++t) playVoice(t, row + 4 * static_cast<size_t>(t));
    // The new notes start together; then every voice gets its volume, and its loop as its next
    // block.
    for (unsigned int t = 0; t < song.tracks; ++t) {
        Track& track = tracks[t];
        voices[t].volume = track.volume;
        if (track.retrigger) voices[t].restart();
        track.retrigger = false;
        setRegisters(t, track.loopStart, track.replen, track.sampleBase);
    }
}

void zolModReplay::nextPosition() {
    patternPosition = breakPosition;
    breakPosition = 0;
    positionJump = false;
    songPosition = (songPosition + 1) & (orderEntries - 1);
    if (songPosition >= song.length) {
        wrapped = true;
        songPosition = song.restartOrder;
    }
}

void zolModReplay::setRegisters(unsigned int track, size_t start, unsigned int words, size_t base) {
    voices[track].setRegisters(start, 2 * static_cast<size_t>(words), base);
}

void zolModReplay::playVoice(unsigned int index, size_t cell) {
    Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    if (t.note == 0 && t.command == 0) v.period = t.period;

    // Cells past the end of the image read as empty.
    const bool inside = cell + 4 <= song.size;
    t.note = inside ? bigEndian16(song.image + cell) : 0;
    t.command = inside ? bigEndian16(song.image + cell + 2) : 0;

    // A cell can name samples up to 255; only 1..31 exist, the rest are no sample.
    const unsigned int sampleNumber = ((t.note >> 8) & 0xF0) | ((t.command >> 12) & 0x0F);
    if (sampleNumber >= 1 && sampleNumber <= 31) {
        const Sample& s = samples[sampleNumber];
        t.sample = sampleNumber;
        t.start = s.offset;
        t.sampleBase = s.offset;
        t.length = s.lengthWords;
        t.finetune = s.finetune;
        t.volume = s.volume;
        t.replen = s.replenWords;
        if (s.repeatWords) {
            t.loopStart = s.offset + 2 * static_cast<size_t>(s.repeatWords);
            t.length = s.repeatWords + s.replenWords;
        } else {
            t.loopStart = s.offset;
        }
        t.waveStart = t.loopStart;
    }

    if ((t.note & 0x0FFF) == 0) {
        rowEffects(index);
        return;
    }
    const unsigned int fx = effect(t);
    if ((t.command & 0x0FF0) == 0x0E50) {
        t.finetune = t.command & 0x0F;
    } else if (fx == 0x3 || fx == 0x5) {
        setTonePorta(index);
        rowEffects(index);
        return;
    } else if (fx == 0x9) {
        // ProTracker applies the offset here and once more below: the second one moves where
        // later retriggers start.
        rowEffects(index);
    }
    setPeriodFromNote(index);
    if ((t.command & 0x0FF0) != 0x0ED0) {
        if (!(t.waveControl & 0x04)) t.vibratoPosition = 0;
        if (!(t.waveControl & 0x40)) t.tremoloPosition = 0;
        setRegisters(index, t.start, t.length, t.sampleBase);
        v.period = t.period;
        t.retrigger = true;
    }
    rowEffects(index);
}

void zolModReplay::setPeriodFromNote(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int note = t.note & 0x0FFF;
    unsigned int i = 0;
    while (i < notesPerRow && note < periods[i]) ++i;
    t.period = periods[t.finetune * rowEntries + i];
}

void zolModReplay::retrigger(unsigned int index) {
    Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    setRegisters(index, t.start, t.length, t.sampleBase);
    v.period = t.period;
    v.restart();
    setRegisters(index, t.loopStart, t.replen, t.sampleBase);
}

// Effects of a row's first tick; like every tick's, they begin with the loop inversion.
void zolModReplay::rowEffects(unsigned int index) {
    invertLoop(index);
    Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    const unsigned int p = parameter(t);
    switch (effect(t)) {
    case 0x9:
        sampleOffsetEffect(index);
        break;
    case 0xB:
        songPosition = (p - 1) & 0xFF;
        breakPosition = 0;
        positionJump = true;
        break;
    case 0xD: {
        const unsigned int rowNumber = (p >> 4) * 10 + (p & 0x0F);
        breakPosition = rowNumber > lastRow ? 0 : rowNumber;
        positionJump = true;
        break;
    }
    case 0xE:
        extendedEffect(index);
        break;
    case 0xF:
        if (p == 0) {
            stopAfterTick = true;
        } else if (p < 32) {
            speed = p;
            counter = 0;
        } else {
            newTempo = p;
        }
        break;
    case 0xC:
        t.volume = p > highestVolume ? highestVolume : p;
        // The period goes out too: a note that a long delay kept back is heard from here on.
        v.period = t.period;
        break;
    default:
        v.period = t.period;
        break;
    }
}

// Effects of every later tick, and of every tick 0 that a row delay repeats; the voice then
// takes the track's volume, except under tremolo, which sets the voice's volume itself.
void zolModReplay::tickEffects(unsigned int index) {
    invertLoop(index);
    tickEffectsOnPeriod(index);
    if (effect(tracks[index]) != 0x7) voices[index].volume = tracks[index].volume;
}

void zolModReplay::tickEffectsOnPeriod(unsigned int index) {
    Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    if ((t.command & 0x0FFF) == 0) {
        v.period = t.period;
        return;
    }
    const unsigned int p = parameter(t);
    switch (effect(t)) {
    case 0x0:
        arpeggio(index);
        return;
    case 0x1:
        portaUp(index, p & lowMask);
        lowMask = 0xFF;
        return;
    case 0x2:
        portaDown(index, p & lowMask);
        lowMask = 0xFF;
        return;
    case 0x3:
        tonePorta(index, true);
        return;
    case 0x4:
        vibrato(index, true);
        return;
    case 0x5:
        tonePorta(index, false);
        volumeSlide(index, p);
        return;
    case 0x6:
        vibrato(index, false);
        volumeSlide(index, p);
        return;
    case 0xE:
        extendedEffect(index);
        return;
    default:
        break;
    }
    v.period = t.period;
    if (effect(t) == 0x7) tremolo(index);
    if (effect(t) == 0xA) volumeSlide(index, p);
}

void zolModReplay::extendedEffect(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int x = t.command & 0x0F;
    switch ((t.command >> 4) & 0x0F) {
    case 0x1:
        if (counter == 0) portaUp(index, x);
        break;
    case 0x2:
        if (counter == 0) portaDown(index, x);
        break;
    case 0x3:
        t.glissando = (t.glissando & 0xF0) | x;
        break;
    case 0x4:
        t.waveControl = (t.waveControl & 0xF0) | x;
        break;
    case 0x5:
        t.finetune = x;
        break;
    case 0x6:
        patternLoop(index);
        break;
    case 0x7:
        t.waveControl = (t.waveControl & 0x0F) | (x << 4);
        break;
    case 0x9: {
        if (x == 0) break;
        // Not on a row's first tick when a note was given there: that note has just started.
        if (counter == 0 && (t.note & 0x0FFF) != 0) break;
        if (counter % x == 0) retrigger(index);
        break;
    }
    case 0xA:
        if (counter == 0) volumeSlide(index, x << 4);
        break;
    case 0xB:
        if (counter == 0) volumeSlide(index, x);
        break;
    case 0xC:
        if (counter == x) t.volume = 0;
        break;
    case 0xD:
        if (counter == x && (t.note & 0x0FFF) != 0) retrigger(index);
        break;
    case 0xE:
        if (counter == 0 && rowDelayLeft == 0) rowDelay = x + 1;
        break;
    case 0xF:
        if (counter != 0) break;
        t.glissando = (t.glissando & 0x0F) | (x << 4);
        if (x) invertLoop(index);
        break;
    default: // E0x (filter) and E8x have nothing to play
        break;
    }
}

// EFx, called at the start of every track's effects on every tick: at the speed the table
// gives, the loop's next byte (wrapping at the loop's end) is inverted, for good, in the
// song's copy of the image.
void zolModReplay::invertLoop(unsigned int index) {
    static const unsigned char funkTable[16] = {0, 5, 6, 7, 8, 10, 11, 13, 16, 19, 22, 26, 32, 43, 64, 128};
    Track& t = tracks[index];
    const unsigned int funkSpeed = t.glissando >> 4;
    if (funkSpeed == 0) return;
    t.funkOffset += funkTable[funkSpeed];
    if (t.funkOffset < 128) return;
    t.funkOffset = 0;
    if (++t.waveStart >= t.loopStart + 2 * static_cast<size_t>(t.replen)) t.waveStart = t.loopStart;
    // An empty sample has no loop of its own to invert.
    unsigned char* const copy = imageCopy.get();
    if (copy && samples[t.sample].lengthWords > 0 && t.waveStart < song.size)
        copy[t.waveStart] = static_cast<unsigned char>(~copy[t.waveStart]);
}

void zolModReplay::patternLoop(unsigned int index) {
    Track& t = tracks[index];
    if (counter != 0) return;
    const unsigned int x = t.command & 0x0F;
    if (x == 0) {
        t.loopRow = patternPosition;
        return;
    }
    if (t.loopCount == 0) {
        t.loopCount = x;
    } else if (--t.loopCount == 0) {
        return;
    }
    breakPosition = t.loopRow;
    breakFlag = true;
}

void zolModReplay::arpeggio(unsigned int index) {
    Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    const unsigned int phase = counter % 3;
    if (phase == 0) {
        v.period = t.period;
        return;
    }
    const unsigned int p = parameter(t);
    const unsigned int step = phase == 1 ? p >> 4 : p & 0x0F;
    const unsigned int row = t.finetune * rowEntries;
    for (unsigned int i = 0; i < rowEntries; ++i) {
        if (t.period >= periods[row + i]) {
            v.period = periods[row + i + step];
            return;
        }
    }
}

void zolModReplay::portaUp(unsigned int index, unsigned int amount) {
    Track& t = tracks[index];
    t.period = (t.period - amount) & 0xFFFF;
    if ((t.period & 0x0FFF) < lowestPeriod) t.period = (t.period & 0xF000) | lowestPeriod;
    voices[index].period = t.period & 0x0FFF;
}

void zolModReplay::portaDown(unsigned int index, unsigned int amount) {
    Track& t = tracks[index];
    t.period = (t.period + amount) & 0xFFFF;
    if ((t.period & 0x0FFF) > highestPeriod) t.period = (t.period & 0xF000) | highestPeriod;
    voices[index].period = t.period & 0x0FFF;
}

void zolModReplay::setTonePorta(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int note = t.note & 0x0FFF;
    const unsigned int row = t.finetune * rowEntries;
    unsigned int i = 0;
    while (i < rowEntries && note < periods[row + i]) ++i;
    if (i == rowEntries) i = notesPerRow - 1;
    // Negative finetunes look one entry earlier.
    if ((t.finetune & 8) && i > 0) --i;
    t.wantedPeriod = periods[row + i];
    t.portaUpward = false;
    if (t.wantedPeriod == t.period)
        t.wantedPeriod = 0;
    else if (t.wantedPeriod < t.period)
        t.portaUpward = true;
}

void zolModReplay::tonePorta(unsigned int index, bool takeSpeed) {
    Track& t = tracks[index];
    if (takeSpeed && parameter(t)) {
        t.portaSpeed = parameter(t);
        t.command &= 0xFF00;
    }
    if (t.wantedPeriod == 0) return;
    if (t.portaUpward) {
        t.period = t.period > t.portaSpeed ? t.period - t.portaSpeed : 0;
        if (t.period <= t.wantedPeriod) {
            t.period = t.wantedPeriod;
            t.wantedPeriod = 0;
        }
    } else {
        t.period += t.portaSpeed;
        if (t.period >= t.wantedPeriod) {
            t.period = t.wantedPeriod;
            t.wantedPeriod = 0;
        }
    }
    unsigned int heard = t.period;
    if (t.glissando & 0x0F) {
        // Glissando sounds the nearest note at or above the slide's pitch.
        const unsigned int row = t.finetune * rowEntries;
        unsigned int i = 0;
        while (i < rowEntries && heard < periods[row + i]) ++i;
        if (i == rowEntries) i = notesPerRow - 1;
        heard = periods[row + i];
    }
    voices[index].period = heard;
}

void zolModReplay::vibrato(unsigned int index, bool takeParameter) {
    Track& t = tracks[index];
    const unsigned int p = parameter(t);
    if (takeParameter && p) {
        if (p & 0x0F) t.vibratoCommand = (t.vibratoCommand & 0xF0) | (p & 0x0F);
        if (p & 0xF0) t.vibratoCommand = (t.vibratoCommand & 0x0F) | (p & 0xF0);
    }
    const unsigned int position = (t.vibratoPosition >> 2) & 0x1F;
    unsigned int depth;
    switch (t.waveControl & 0x03) {
    case 0:
        depth = vibratoTable[position];
        break;
    case 1: // ramp
        depth = (t.vibratoPosition & 0x80) ? 255 - (position << 3) : position << 3;
        break;
    default: // square
        depth = 255;
        break;
    }
    depth = (depth * (t.vibratoCommand & 0x0F)) >> 7;
    const unsigned int heard = (t.vibratoPosition & 0x80) ? t.period - depth : t.period + depth;
    voices[index].period = heard & 0xFFFF;
    t.vibratoPosition = (t.vibratoPosition + ((t.vibratoCommand >> 2) & 0x3C)) & 0xFF;
}

void zolModReplay::tremolo(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int p = parameter(t);
    if (p & 0x0F) t.tremoloCommand = (t.tremoloCommand & 0xF0) | (p & 0x0F);
    if (p & 0xF0) t.tremoloCommand = (t.tremoloCommand & 0x0F) | (p & 0xF0);
    const unsigned int position = (t.tremoloPosition >> 2) & 0x1F;
    unsigned int depth;
    switch ((t.waveControl >> 4) & 0x03) {
    case 0:
        depth = vibratoTable[position];
        break;
    case 1:
        // ProTracker's ramp looks at the vibrato's position, not its own.
        depth = (t.vibratoPosition & 0x80) ? 255 - (position << 3) : position << 3;
        break;
    default:
        depth = 255;
        break;
    }
    depth = (depth * (t.tremoloCommand & 0x0F)) >> 6;
    int heard = static_cast<int>(t.volume) + ((t.tremoloPosition & 0x80) ? -static_cast<int>(depth) : static_cast<int>(depth));
    if (heard < 0) heard = 0;
    if (heard > static_cast<int>(highestVolume)) heard = highestVolume;
    voices[index].volume = static_cast<unsigned int>(heard);
    t.tremoloPosition = (t.tremoloPosition + ((t.tremoloCommand >> 2) & 0x3C)) & 0xFF;
}

void zolModReplay::volumeSlide(unsigned int index, unsigned int p) {
    Track& t = tracks[index];
    const unsigned int up = p >> 4;
    if (up) {
        t.volume = t.volume + up > highestVolume ? highestVolume : t.volume + up;
    } else {
        const unsigned int down = p & 0x0F;
        t.volume = t.volume > down ? t.volume - down : 0;
    }
}

void zolModReplay::sampleOffsetEffect(unsigned int index) {
    Track& t = tracks[index];
    if (parameter(t)) t.sampleOffset = parameter(t);
    const unsigned int words = t.sampleOffset << 7;
    // ProTracker compares as signed words: a length from 32768 words up never takes an offset.
    if (static_cast<int>(words) < static_cast<int16_t>(t.length)) {
        t.length -= words;
        t.start += 2 * static_cast<size_t>(words);
    } else {
        t.length = 1;
    }
}

bool zolModReplay::loopInProgress() const {
    for (unsigned int t = 0; t < song.tracks; ++t)
        if (tracks[t].loopCount) return true;
    return false;
}

bool zolModReplay::visited(unsigned int order, unsigned int row) const { return (rowsVisited[order] >> row) & 1; }

void zolModReplay::markVisited(unsigned int order, unsigned int row) { rowsVisited[order] |= 1ull << row; }

uint64_t zolModReplay::songFrames(const Song& s, unsigned int rate) {
    zolModReplay replay;
    replay.start(s, rate, nullptr, true);
    uint64_t frames = 0;
    for (uint64_t ticks = 0; ticks < songTickLimit && replay.tick(); ++ticks) frames += replay.tickFrames();
    return frames;
}

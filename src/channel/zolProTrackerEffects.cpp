#include "channel/zolProTrackerEffects.hpp"

#include <stdint.h>
#include <string.h>

#include "channel/zolModReplay.hpp"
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
// MODs of more than four tracks were written with other trackers, which play notes over the
// speaker's seven octaves at their nearest note and slide periods from 14 to 3424.
constexpr unsigned int wideLowestPeriod = 14;
constexpr unsigned int wideHighestPeriod = 3424;
constexpr unsigned int wideNotes = zolSpeaker::noteCount;
constexpr unsigned int highestVolume = 64;
constexpr unsigned int initialSpeed = 6;
constexpr unsigned int initialTempo = 125;
constexpr unsigned int lastRow = zolModSong::rowsPerPattern - 1;

const unsigned char vibratoTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                        224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                        212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// A cell's effects and the E-commands, by ProTracker's names.
enum class Effect : unsigned int {
    arpeggio,
    portamentoUp,
    portamentoDown,
    tonePortamento,
    vibrato,
    tonePortamentoVolumeSlide,
    vibratoVolumeSlide,
    tremolo,
    unused,
    sampleOffset,
    volumeSlide,
    positionJump,
    setVolume,
    patternBreak,
    extended,
    setSpeed,
};

enum class Extended : unsigned int {
    filter,
    finePortamentoUp,
    finePortamentoDown,
    glissandoControl,
    vibratoWaveform,
    setFinetune,
    patternLoop,
    tremoloWaveform,
    karplusStrong,
    retriggerNote,
    fineVolumeUp,
    fineVolumeDown,
    noteCut,
    noteDelay,
    patternDelay,
    invertLoop,
};

Effect effectOf(unsigned int command) { return static_cast<Effect>((command >> 8) & 0x0F); }
unsigned int parameterOf(unsigned int command) { return command & 0xFF; }
bool isExtended(unsigned int command, Extended which) {
    return effectOf(command) == Effect::extended && static_cast<Extended>((command >> 4) & 0x0F) == which;
}

unsigned int bigEndian16(const unsigned char* at) { return (static_cast<unsigned int>(at[0]) << 8) | at[1]; }
} // namespace

struct zolProTrackerPeriods {
    unsigned short entry[periodEntries];
    // Every finetune's seven octaves.
    static const unsigned short* wide(unsigned int finetune) { return zolSpeaker::periodTable[finetune]; }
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

// The note of the seven octaves nearest a written period; a tie takes the lower note.
unsigned int nearestWideNote(unsigned int period) {
    const unsigned short* notes = zolProTrackerPeriods::wide(0);
    unsigned int best = 0;
    for (unsigned int i = 1; i < wideNotes; ++i) {
        const unsigned int distance = notes[i] > period ? notes[i] - period : period - notes[i];
        const unsigned int bestDistance = notes[best] > period ? notes[best] - period : period - notes[best];
        if (distance < bestDistance) best = i;
    }
    return best;
}

// The first note of a finetune's seven octaves at or above a period's pitch, or the highest.
unsigned int wideNoteAtOrAbove(unsigned int finetune, unsigned int period) {
    const unsigned short* notes = zolProTrackerPeriods::wide(finetune);
    unsigned int i = 0;
    while (i < wideNotes - 1 && period < notes[i]) ++i;
    return i;
}

// The period of note i of a finetune's seven octaves, the highest for any past them.
unsigned int widePeriod(unsigned int finetune, unsigned int i) {
    return zolProTrackerPeriods::wide(finetune)[i < wideNotes ? i : wideNotes - 1];
}
} // namespace

void zolProTrackerEffects::start(const zolModSong& s, zolReplayVoice* trackVoices, unsigned char* copy,
                                 unsigned char* wide, zolReplayFlow& flow) {
    song = s;
    widePeriods = song.tracks > 4;
    imageCopy = copy;
    wideCopy = wide;
    voices = trackVoices;
    loadSamples();
    for (unsigned int t = 0; t < maxTracks; ++t) {
        tracks[t] = Track();
        tracks[t].start = tracks[t].loopStart = tracks[t].sampleBase = tracks[t].waveStart = song.size;
    }
    flow.speed = initialSpeed;
    flow.tempo = initialTempo;
}

void zolProTrackerEffects::loadSamples() {
    zolModSong::Sample records[zolModSong::sampleSlots];
    song.loadSamples(records);
    for (unsigned int k = 0; k < zolModSong::sampleSlots; ++k) {
        const zolModHeader::Sample& record = records[k].record;
        Sample& s = samples[k];
        s.offset = records[k].offset;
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
    }
}

void zolProTrackerEffects::playRow(unsigned int order, unsigned int row, zolReplayFlow& flow) {
    const unsigned int pattern = zolModHeader::patternOfOrder(song.image, order, song.paired);
    for (unsigned int t = 0; t < song.tracks; ++t) {
        const unsigned int period = readCell(t, zolModHeader::cellOffset(song.paired, song.tracks, pattern, row, t), row, flow);
        // Whatever the cell started, the voice's next block is the track's loop.
        const Track& track = tracks[t];
        setRegisters(t, track.loopStart, track.replen, track.sampleBase);
        sound(t, period, track.volume);
    }
}

// Every tick's effects begin with the loop inversion; tremolo sets the volume the voice plays,
// not the track's.
void zolProTrackerEffects::playTick(zolReplayTick at, zolReplayFlow& flow) {
    for (unsigned int t = 0; t < song.tracks; ++t) {
        invertLoop(t);
        const unsigned int period = tickEffects(t, at, voices[t].period, flow);
        const Track& track = tracks[t];
        sound(t, period, effectOf(track.command) == Effect::tremolo ? tremolo(t) : track.volume);
    }
}

bool zolProTrackerEffects::loopInProgress() const {
    for (unsigned int t = 0; t < song.tracks; ++t)
        if (tracks[t].loopCount) return true;
    return false;
}

void zolProTrackerEffects::updateSteps(const unsigned long long* steps, unsigned int outputRate) {
    for (unsigned int t = 0; t < song.tracks; ++t) {
        zolReplayVoice& v = voices[t];
        if (steps && widePeriods && v.period >= zolSpeaker::periodCount) {
            v.step = zolReplayStep(v.period, outputRate); // past the table's periods
            continue;
        }
        const unsigned int period = v.period < zolSpeaker::periodCount ? v.period : zolSpeaker::periodCount - 1;
        v.step = steps ? steps[period] : 0;
    }
}

void zolProTrackerEffects::sound(unsigned int index, unsigned int period, unsigned int volume) {
    voices[index].period = period;
    voices[index].volume = volume;
}

void zolProTrackerEffects::setRegisters(unsigned int track, size_t start, unsigned int words, size_t base) {
    voices[track].setRegisters(start, 2 * static_cast<size_t>(words), base);
}

unsigned int zolProTrackerEffects::readCell(unsigned int index, size_t cell, unsigned int row, zolReplayFlow& flow) {
    Track& t = tracks[index];
    // After an empty cell the voice first goes back to the track's own period.
    unsigned int heard = t.note == 0 && t.command == 0 ? t.period : voices[index].period;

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

    const zolReplayTick at{row, 0};
    if ((t.note & 0x0FFF) == 0) return rowEffects(index, at, heard, flow);
    const Effect fx = effectOf(t.command);
    if (isExtended(t.command, Extended::setFinetune)) {
        t.finetune = t.command & 0x0F;
    } else if (fx == Effect::tonePortamento || fx == Effect::tonePortamentoVolumeSlide) {
        setTonePorta(index);
        return rowEffects(index, at, heard, flow);
    } else if (fx == Effect::sampleOffset) {
        // ProTracker applies the offset here and once more below: the second one moves where
        // later retriggers start.
        heard = rowEffects(index, at, heard, flow);
    }
    setPeriodFromNote(index);
    if (!isExtended(t.command, Extended::noteDelay)) {
        t.vibrato.noteStarts();
        t.tremolo.noteStarts();
        startNote(index);
        heard = t.period;
    }
    return rowEffects(index, at, heard, flow);
}

void zolProTrackerEffects::setPeriodFromNote(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int note = t.note & 0x0FFF;
    if (widePeriods) {
        t.period = widePeriod(t.finetune, nearestWideNote(note));
        return;
    }
    unsigned int i = 0;
    while (i < notesPerRow && note < periods[i]) ++i;
    t.period = periods[t.finetune * rowEntries + i];
}

void zolProTrackerEffects::startNote(unsigned int index) {
    const Track& t = tracks[index];
    setRegisters(index, t.start, t.length, t.sampleBase);
    voices[index].restart();
}

unsigned int zolProTrackerEffects::retrigger(unsigned int index) {
    const Track& t = tracks[index];
    startNote(index);
    setRegisters(index, t.loopStart, t.replen, t.sampleBase);
    return t.period;
}

// Effects of a row's first tick; like every tick's, they begin with the loop inversion.
unsigned int zolProTrackerEffects::rowEffects(unsigned int index, zolReplayTick at, unsigned int heard,
                                              zolReplayFlow& flow) {
    invertLoop(index);
    Track& t = tracks[index];
    const unsigned int p = parameterOf(t.command);
    switch (effectOf(t.command)) {
    case Effect::sampleOffset:
        sampleOffset(index);
        return heard;
    case Effect::positionJump:
        flow.course.jumpOrder = p;
        flow.course.orderJump = true;
        flow.course.breakRow = 0;
        flow.course.positionJump = true;
        return heard;
    case Effect::patternBreak: {
        const unsigned int rowNumber = (p >> 4) * 10 + (p & 0x0F);
        flow.course.breakRow = rowNumber > lastRow ? 0 : rowNumber;
        flow.course.positionJump = true;
        return heard;
    }
    case Effect::extended:
        return extendedEffect(index, at, heard, flow);
    case Effect::setSpeed:
        if (p == 0)
            flow.stop = true;
        else if (p < 32)
            flow.speed = p;
        else
            flow.tempo = p;
        return heard;
    case Effect::setVolume:
        t.volume = p > highestVolume ? highestVolume : p;
        // The period goes out too: a note that a long delay kept back is heard from here on.
        return t.period;
    default:
        return t.period;
    }
}

// Effects of every later tick, and of every tick 0 that a row delay repeats.
unsigned int zolProTrackerEffects::tickEffects(unsigned int index, zolReplayTick at, unsigned int heard,
                                               zolReplayFlow& flow) {
    Track& t = tracks[index];
    if ((t.command & 0x0FFF) == 0) return t.period;
    const unsigned int p = parameterOf(t.command);
    switch (effectOf(t.command)) {
    case Effect::arpeggio:
        return arpeggio(index, at.tick, heard);
    case Effect::portamentoUp:
        return portaUp(index, p);
    case Effect::portamentoDown:
        return portaDown(index, p);
    case Effect::tonePortamento:
        return tonePorta(index, true, heard);
    case Effect::vibrato:
        return vibrato(index, true);
    case Effect::tonePortamentoVolumeSlide: {
        const unsigned int period = tonePorta(index, false, heard);
        volumeSlide(index, p);
        return period;
    }
    case Effect::vibratoVolumeSlide: {
        const unsigned int period = vibrato(index, false);
        volumeSlide(index, p);
        return period;
    }
    case Effect::volumeSlide:
        volumeSlide(index, p);
        return t.period;
    case Effect::extended:
        return extendedEffect(index, at, heard, flow);
    default:
        return t.period;
    }
}

unsigned int zolProTrackerEffects::extendedEffect(unsigned int index, zolReplayTick at, unsigned int heard,
                                                  zolReplayFlow& flow) {
    Track& t = tracks[index];
    const unsigned int x = t.command & 0x0F;
    switch (static_cast<Extended>((t.command >> 4) & 0x0F)) {
    case Extended::finePortamentoUp:
        return at.first() ? portaUp(index, x) : heard;
    case Extended::finePortamentoDown:
        return at.first() ? portaDown(index, x) : heard;
    case Extended::glissandoControl:
        t.glissando = x;
        return heard;
    case Extended::vibratoWaveform:
        t.vibrato.waveform = x;
        return heard;
    case Extended::setFinetune:
        t.finetune = x;
        return heard;
    case Extended::patternLoop:
        if (at.first()) patternLoop(index, at.row, flow);
        return heard;
    case Extended::tremoloWaveform:
        t.tremolo.waveform = x;
        return heard;
    case Extended::retriggerNote:
        // Not on a row's first tick when a note was given there: that note has just started.
        if (x == 0 || (at.first() && (t.note & 0x0FFF) != 0)) return heard;
        return at.tick % x == 0 ? retrigger(index) : heard;
    case Extended::fineVolumeUp:
        if (at.first()) volumeSlide(index, x << 4);
        return heard;
    case Extended::fineVolumeDown:
        if (at.first()) volumeSlide(index, x);
        return heard;
    case Extended::noteCut:
        if (at.tick == x) t.volume = 0;
        return heard;
    case Extended::noteDelay:
        return at.tick == x && (t.note & 0x0FFF) != 0 ? retrigger(index) : heard;
    case Extended::patternDelay:
        if (at.first()) flow.course.rowDelay = x + 1;
        return heard;
    case Extended::invertLoop:
        if (!at.first()) return heard;
        t.funkSpeed = x;
        if (x) invertLoop(index);
        return heard;
    case Extended::filter:
    case Extended::karplusStrong:
        return heard;
    }
    return heard;
}

// EFx, called at the start of every track's effects on every tick: at the speed the table
// gives, the loop's next byte (wrapping at the loop's end) is inverted, for good, in the
// song's copy of the image.
void zolProTrackerEffects::invertLoop(unsigned int index) {
    static const unsigned char funkTable[16] = {0, 5, 6, 7, 8, 10, 11, 13, 16, 19, 22, 26, 32, 43, 64, 128};
    Track& t = tracks[index];
    if (t.funkSpeed == 0) return;
    t.funkOffset += funkTable[t.funkSpeed];
    if (t.funkOffset < 128) return;
    t.funkOffset = 0;
    if (++t.waveStart >= t.loopStart + 2 * static_cast<size_t>(t.replen)) t.waveStart = t.loopStart;
    // An empty sample has no loop of its own to invert.
    if (imageCopy && samples[t.sample].lengthWords > 0 && t.waveStart < song.size) {
        imageCopy[t.waveStart] = static_cast<unsigned char>(~imageCopy[t.waveStart]);
        if (wideCopy) zolWidenSamples(imageCopy + t.waveStart, 1, wideCopy + 2 * t.waveStart);
    }
}

void zolProTrackerEffects::patternLoop(unsigned int index, unsigned int row, zolReplayFlow& flow) {
    Track& t = tracks[index];
    zolPatternLoop(t.command & 0x0F, row, t.loopRow, t.loopCount, flow.course);
}

unsigned int zolProTrackerEffects::arpeggio(unsigned int index, unsigned int tick, unsigned int heard) {
    const Track& t = tracks[index];
    const unsigned int phase = tick % 3;
    if (phase == 0) return t.period;
    const unsigned int p = parameterOf(t.command);
    const unsigned int step = phase == 1 ? p >> 4 : p & 0x0F;
    if (widePeriods) {
        return widePeriod(t.finetune, wideNoteAtOrAbove(t.finetune, t.period) + step);
    }
    const unsigned int row = t.finetune * rowEntries;
    for (unsigned int i = 0; i < rowEntries; ++i)
        if (t.period >= periods[row + i]) return periods[row + i + step];
    return heard;
}

unsigned int zolProTrackerEffects::portaUp(unsigned int index, unsigned int amount) {
    Track& t = tracks[index];
    if (widePeriods) {
        t.period = t.period > wideLowestPeriod + amount ? t.period - amount : wideLowestPeriod;
        return t.period;
    }
    t.period = (t.period - amount) & 0xFFFF;
    if ((t.period & 0x0FFF) < lowestPeriod) t.period = (t.period & 0xF000) | lowestPeriod;
    return t.period & 0x0FFF;
}

unsigned int zolProTrackerEffects::portaDown(unsigned int index, unsigned int amount) {
    Track& t = tracks[index];
    if (widePeriods) {
        t.period = t.period + amount < wideHighestPeriod ? t.period + amount : wideHighestPeriod;
        return t.period;
    }
    t.period = (t.period + amount) & 0xFFFF;
    if ((t.period & 0x0FFF) > highestPeriod) t.period = (t.period & 0xF000) | highestPeriod;
    return t.period & 0x0FFF;
}

void zolProTrackerEffects::setTonePorta(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int note = t.note & 0x0FFF;
    if (widePeriods) {
        t.wantedPeriod = widePeriod(t.finetune, nearestWideNote(note));
    } else {
        const unsigned int row = t.finetune * rowEntries;
        unsigned int i = 0;
        while (i < rowEntries && note < periods[row + i]) ++i;
        if (i == rowEntries) i = notesPerRow - 1;
        // Negative finetunes look one entry earlier.
        if ((t.finetune & 8) && i > 0) --i;
        t.wantedPeriod = periods[row + i];
    }
    t.portaUpward = false;
    if (t.wantedPeriod == t.period)
        t.wantedPeriod = 0;
    else if (t.wantedPeriod < t.period)
        t.portaUpward = true;
}

unsigned int zolProTrackerEffects::tonePorta(unsigned int index, bool takeSpeed, unsigned int heard) {
    Track& t = tracks[index];
    if (takeSpeed && parameterOf(t.command)) {
        t.portaSpeed = parameterOf(t.command);
        t.command &= 0xFF00;
    }
    if (t.wantedPeriod == 0) return heard;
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
    if (t.glissando == 0) return t.period;
    // Glissando sounds the nearest note at or above the slide's pitch.
    if (widePeriods) return widePeriod(t.finetune, wideNoteAtOrAbove(t.finetune, t.period));
    const unsigned int row = t.finetune * rowEntries;
    unsigned int i = 0;
    while (i < rowEntries && t.period < periods[row + i]) ++i;
    if (i == rowEntries) i = notesPerRow - 1;
    return periods[row + i];
}

void zolProTrackerEffects::Oscillator::take(unsigned int parameter) {
    if (parameter & 0x0F) command = (command & 0xF0) | (parameter & 0x0F);
    if (parameter & 0xF0) command = (command & 0x0F) | (parameter & 0xF0);
}

int zolProTrackerEffects::Oscillator::swing(unsigned int shift, unsigned int rampPosition) {
    const unsigned int step = (position >> 2) & 0x1F;
    unsigned int level;
    switch (waveform & 0x03) {
    case 0:
        level = vibratoTable[step];
        break;
    case 1: // ramp
        level = (rampPosition & 0x80) ? 255 - (step << 3) : step << 3;
        break;
    default: // square
        level = 255;
        break;
    }
    const int depth = static_cast<int>((level * (command & 0x0F)) >> shift);
    const int deflection = (position & 0x80) ? -depth : depth;
    position = (position + ((command >> 2) & 0x3C)) & 0xFF;
    return deflection;
}

void zolProTrackerEffects::Oscillator::noteStarts() {
    if (!(waveform & 0x04)) position = 0;
}

unsigned int zolProTrackerEffects::vibrato(unsigned int index, bool takeParameter) {
    Track& t = tracks[index];
    if (takeParameter) t.vibrato.take(parameterOf(t.command));
    return static_cast<unsigned int>(static_cast<int>(t.period) + t.vibrato.swing(7, t.vibrato.position)) & 0xFFFF;
}

unsigned int zolProTrackerEffects::tremolo(unsigned int index) {
    Track& t = tracks[index];
    t.tremolo.take(parameterOf(t.command));
    const int heard = static_cast<int>(t.volume) + t.tremolo.swing(6, t.vibrato.position);
    if (heard < 0) return 0;
    return heard > static_cast<int>(highestVolume) ? highestVolume : static_cast<unsigned int>(heard);
}

void zolProTrackerEffects::volumeSlide(unsigned int index, unsigned int p) {
    Track& t = tracks[index];
    const unsigned int up = p >> 4;
    if (up) {
        t.volume = t.volume + up > highestVolume ? highestVolume : t.volume + up;
    } else {
        const unsigned int down = p & 0x0F;
        t.volume = t.volume > down ? t.volume - down : 0;
    }
}

void zolProTrackerEffects::sampleOffset(unsigned int index) {
    Track& t = tracks[index];
    if (parameterOf(t.command)) t.sampleOffset = parameterOf(t.command);
    const unsigned int words = t.sampleOffset << 7;
    // ProTracker compares as signed words: a length from 32768 words up never takes an offset.
    if (static_cast<int>(words) < static_cast<int16_t>(t.length)) {
        t.length -= words;
        t.start += 2 * static_cast<size_t>(words);
    } else {
        t.length = 1;
    }
}

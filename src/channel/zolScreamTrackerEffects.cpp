#include "channel/zolScreamTrackerEffects.hpp"

#include <stdint.h>

namespace {
// ST3's periods: 14317056 / period is the frequency in Hz; C-4 of a sample at 8363 Hz is 1712.
constexpr uint64_t periodClock = 14317056;
constexpr unsigned int middleC = 8363;
const unsigned int octaveZero[12] = {27392, 25856, 24384, 23040, 21696, 20480, 19328, 18240, 17216, 16256, 15360, 14512};
constexpr int lowestHeardPeriod = 64;
constexpr int highestPeriod = 32767;
constexpr int amigaLowest = 113 * 4, amigaHighest = 856 * 4;
constexpr unsigned int highestVolume = 64;
constexpr unsigned int skipOrder = 254;

const unsigned char sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// The effects by their letters.
enum Effect : unsigned int {
    none, setSpeed, jumpToOrder, breakPattern, volumeSlideEffect, portaDown, portaUp, tonePorta, vibratoEffect,
    tremorEffect, arpeggio, vibratoVolumeSlide, tonePortaVolumeSlide, channelVolume, channelVolumeSlide, sampleOffset,
    panSlide, retriggerEffect, tremoloEffect, specialEffect, setTempo, fineVibrato, globalVolumeEffect,
    globalVolumeSlide, setPan, panbrello, midiMacro
};

// Effects whose 0 takes the memory of the last parameter given.
bool sharesMemory(unsigned int effect) {
    switch (effect) {
    case volumeSlideEffect: case portaDown: case portaUp: case tremorEffect: case arpeggio:
    case vibratoVolumeSlide: case tonePortaVolumeSlide: case retriggerEffect: case tremoloEffect: case specialEffect:
        return true;
    default:
        return false;
    }
}

// The wave's deflection, -255..255, at position 0..255.
int wave(unsigned int shape, unsigned int position) {
    const unsigned int step = (position >> 2) & 0x1F;
    int level;
    switch (shape & 3) {
    case 1: level = 255 - static_cast<int>(position & 0x7F) * 2; break; // ramp down
    case 2: level = 255; break;
    default: level = sine[step]; break;
    }
    return (position & 0x80) ? -level : level;
}
} // namespace

void zolScreamTrackerEffects::start(const zolTrackerModule& m, zolReplayVoice* trackVoices, zolReplayFlow& flow) {
    module = &m;
    voices = trackVoices;
    trackCount = m.tracks < unsigned(maxTracks) ? m.tracks : unsigned(maxTracks);
    songVolume = m.globalVolume;
    masterLevel = m.masterVolume < 64 ? m.masterVolume : 64;
    for (unsigned int t = 0; t < maxTracks; ++t) {
        tracks[t] = Track();
        tracks[t].c2spd = middleC;
        tracks[t].tremorOff = true; // the first tremor tick starts heard
        tracks[t].pan = t < zolTrackerModule::maxTracks ? m.trackPan[t] : 128;
    }
    playingOrder = 0;
    flow.speed = m.initialSpeed;
    flow.tempo = m.initialTempo;
}

unsigned int zolScreamTrackerEffects::rowsOf(unsigned int order) const {
    if (order >= module->orders.size()) return 0;
    const unsigned int pattern = module->orders[order];
    return pattern == skipOrder || pattern >= module->patterns.size() ? 0 : module->patterns[pattern].rows;
}

bool zolScreamTrackerEffects::loopInProgress() const {
    for (unsigned int t = 0; t < trackCount; ++t)
        if (tracks[t].loopCount) return true;
    return false;
}

void zolScreamTrackerEffects::updateSteps(const unsigned long long* steps, unsigned int outputRate) {
    for (unsigned int t = 0; t < trackCount; ++t) {
        zolReplayVoice& v = voices[t];
        v.step = steps && v.period ? (periodClock << 32) / (static_cast<uint64_t>(v.period) * outputRate) : 0;
    }
}

int zolScreamTrackerEffects::periodOf(unsigned int note, uint32_t c2spd) const {
    if (c2spd == 0) c2spd = middleC;
    const uint64_t period = static_cast<uint64_t>(middleC) * (octaveZero[note % 12] >> (note / 12)) / c2spd;
    return period > static_cast<uint64_t>(highestPeriod) ? highestPeriod : static_cast<int>(period);
}

void zolScreamTrackerEffects::limitPeriod(Track& t) {
    if (module->amigaLimits) {
        if (t.period < amigaLowest) t.period = amigaLowest;
        if (t.period > amigaHighest) t.period = amigaHighest;
    }
    if (t.period > highestPeriod) t.period = highestPeriod;
    if (t.period < 0) t.period = 0;
}

unsigned int zolScreamTrackerEffects::parameter(unsigned int index) {
    Track& t = tracks[index];
    // Every effect's parameter is remembered; those that share the memory take it for a 0.
    if (t.cell.effect && t.cell.parameter) t.memory = t.cell.parameter;
    return sharesMemory(t.cell.effect) ? t.memory : t.cell.parameter;
}

void zolScreamTrackerEffects::playRow(unsigned int order, unsigned int rowNumber, zolReplayFlow& flow) {
    const zolTrackerModule::Pattern& pattern = module->patterns[module->orders[order]];
    // ST3 forgets where pattern loops start whenever it moves to another pattern.
    if (order != playingOrder)
        for (unsigned int t = 0; t < trackCount; ++t) tracks[t].loopRow = 0;
    playingOrder = order;
    row = rowNumber;
    for (unsigned int t = 0; t < trackCount; ++t) {
        readCell(t, pattern.at(rowNumber, t, module->tracks), flow);
        sound(t);
    }
}

void zolScreamTrackerEffects::playTick(zolReplayTick at, zolReplayFlow& flow) {
    for (unsigned int t = 0; t < trackCount; ++t) {
        Track& track = tracks[t];
        track.heardPeriod = track.period;
        track.heardVolume = track.volume;
        if (at.first()) {
            // A row delay's repeat runs the first tick's effects again, without the cell.
            rowEffect(t, flow);
        } else {
            tickEffect(t, at.tick);
        }
        sound(t);
    }
}

void zolScreamTrackerEffects::readCell(unsigned int index, const zolTrackerModule::Cell& cell, zolReplayFlow& flow) {
    Track& t = tracks[index];
    t.cell = cell;
    const unsigned int p = parameter(index);
    const bool delayed = cell.effect == specialEffect && (p >> 4) == 0xD && (p & 0x0F) != 0;
    if (!delayed) {
        const bool porta = cell.effect == tonePorta || cell.effect == tonePortaVolumeSlide;
        if (cell.instrument && cell.instrument <= module->instruments.size()) {
            const zolTrackerModule::Instrument& instrument = module->instruments[cell.instrument - 1];
            const zolTrackerModule::Sample* sample = instrument.samples.empty() ? nullptr : &instrument.samples[0];
            if (sample) t.volume = sample->volume;
            // With a tone portamento the new sample's volume is taken, not the sample.
            if (!porta || !t.sample) t.sample = sample;
        }
        if (cell.note == zolTrackerModule::noteCut) {
            t.period = 0;
            t.cut = true;
            voices[index].stop();
        } else if (cell.note >= 1 && cell.note <= 120) {
            const unsigned int note = cell.note - 1u;
            const uint32_t c2spd = t.sample ? t.sample->c2spd : middleC;
            if (porta && t.period) {
                t.target = periodOf(note, c2spd);
            } else {
                t.note = note;
                t.c2spd = c2spd;
                t.period = periodOf(note, c2spd);
                limitPeriod(t);
                t.vibratoPosition = t.tremoloPosition = 0;
                t.cut = false;
                t.retriggerTicks = 0;
                startNote(index, false);
            }
        }
        if (cell.volume) t.volume = cell.volume - 1u;
    }
    t.heardPeriod = t.period;
    t.heardVolume = t.volume;
    rowEffect(index, flow);
}

void zolScreamTrackerEffects::startNote(unsigned int index, bool retriggered) {
    Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    const zolTrackerModule::Sample* s = t.sample;
    if (!s || s->frames.empty()) {
        v.stop();
        return;
    }
    // A note without an instrument starts where the last note did; an Oxx sets where (its 0
    // the last Oxx's), not adding to it. A retrigger starts at the first frame; the next note
    // without an instrument starts where the last note did, unless the retrigger's cell named one.
    if (retriggered) {
        if (t.cell.instrument) t.noteOffset = 0;
        startAt(index, 0);
        return;
    }
    size_t offset = t.cell.instrument ? 0 : t.noteOffset;
    if (t.cell.effect == sampleOffset) {
        if (t.cell.parameter) t.offset = t.cell.parameter;
        offset = static_cast<size_t>(t.offset) << 8;
    }
    t.noteOffset = offset;
    startAt(index, offset);
}

void zolScreamTrackerEffects::startAt(unsigned int index, size_t offset) {
    zolReplayVoice& v = voices[index];
    const zolTrackerModule::Sample* s = tracks[index].sample;
    const size_t end = s->loopFrames ? s->loopStart + s->loopFrames : s->frames.size();
    // An offset past a looped sample's end starts at its loop; past an unlooped one, nothing.
    if (offset >= end) offset = s->loopFrames ? s->loopStart : end;
    v.setRegisters(s->bankOffset + offset, end - offset, s->bankOffset);
    v.sixteenBit = s->sixteenBit;
    v.restart();
    if (s->loopFrames)
        v.setRegisters(s->bankOffset + s->loopStart, s->loopFrames, s->bankOffset);
    else
        v.setRegisters(s->bankOffset + end, 0, s->bankOffset);
}

void zolScreamTrackerEffects::rowEffect(unsigned int index, zolReplayFlow& flow) {
    Track& t = tracks[index];
    const unsigned int p = parameter(index);
    if (t.cell.effect != retriggerEffect) t.retriggerTicks = 0;
    switch (t.cell.effect) {
    case setSpeed:
        if (p) flow.speed = p;
        break;
    case jumpToOrder:
        flow.course.jumpOrder = p;
        flow.course.orderJump = true;
        flow.course.breakRow = 0;
        flow.course.positionJump = true;
        break;
    case breakPattern: {
        const unsigned int row = (p >> 4) * 10 + (p & 0x0F);
        flow.course.breakRow = row < 64 ? row : 0;
        flow.course.positionJump = true;
        break;
    }
    case vibratoVolumeSlide:
        vibrato(index, false, true);
        volumeSlide(index, p, true, true);
        break;
    case volumeSlideEffect:
    case tonePortaVolumeSlide:
        volumeSlide(index, p, true, t.cell.effect == tonePortaVolumeSlide);
        break;
    case portaDown:
        portamento(index, p, true, 1);
        break;
    case portaUp:
        portamento(index, p, true, -1);
        break;
    case tonePorta:
        if (p) t.portaSpeed = p;
        break;
    case vibratoEffect:
    case fineVibrato:
        if (p & 0x0F) t.vibratoParameter = (t.vibratoParameter & 0xF0) | (p & 0x0F);
        if (p & 0xF0) t.vibratoParameter = (t.vibratoParameter & 0x0F) | (p & 0xF0);
        // ST3 runs the vibrato on every tick, the first among them.
        vibrato(index, t.cell.effect == fineVibrato, true);
        break;
    case retriggerEffect:
        retrigger(index);
        break;
    case tremorEffect:
        tremor(index);
        break;
    case tremoloEffect:
        if (p & 0x0F) t.tremoloParameter = (t.tremoloParameter & 0xF0) | (p & 0x0F);
        if (p & 0xF0) t.tremoloParameter = (t.tremoloParameter & 0x0F) | (p & 0xF0);
        tremolo(index, true);
        break;
    case specialEffect:
        special(index, 0, &flow);
        break;
    case setTempo:
        if (p >= 0x21) flow.tempo = p;
        break;
    case globalVolumeEffect:
        if (p <= highestVolume) songVolume = p;
        break;
    case setPan:
        if (p <= 0x80) t.pan = p >= 0x80 ? 255 : p * 2;
        break;
    default:
        break;
    }
}

void zolScreamTrackerEffects::tickEffect(unsigned int index, unsigned int tick) {
    Track& t = tracks[index];
    const unsigned int p = sharesMemory(t.cell.effect) ? t.memory : t.cell.parameter;
    switch (t.cell.effect) {
    case volumeSlideEffect:
        volumeSlide(index, p, false, false);
        break;
    case portaDown:
        portamento(index, p, false, 1);
        break;
    case portaUp:
        portamento(index, p, false, -1);
        break;
    case tonePorta:
        tonePortamento(index);
        break;
    case vibratoEffect:
        vibrato(index, false, false);
        break;
    case fineVibrato:
        vibrato(index, true, false);
        break;
    case vibratoVolumeSlide:
        vibrato(index, false, false);
        volumeSlide(index, p, false, false);
        break;
    case tonePortaVolumeSlide:
        tonePortamento(index);
        volumeSlide(index, p, false, false);
        break;
    case tremorEffect:
        tremor(index);
        break;
    case arpeggio: {
        const unsigned int phase = tick % 3;
        const unsigned int step = phase == 1 ? p >> 4 : phase == 2 ? p & 0x0F : 0;
        if (step) t.heardPeriod = periodOf(t.note + step, t.c2spd);
        break;
    }
    case retriggerEffect:
        retrigger(index);
        break;
    case tremoloEffect:
        tremolo(index, false);
        break;
    case specialEffect:
        special(index, tick, nullptr);
        break;
    default:
        break;
    }
}

// Sxy: on the row's first tick flow is given; later ticks run the cut and the delay.
void zolScreamTrackerEffects::special(unsigned int index, unsigned int tick, zolReplayFlow* flow) {
    Track& t = tracks[index];
    const unsigned int x = t.memory & 0x0F;
    switch (t.memory >> 4) {
    case 0x2: // finetune: the sample's speed from ST3's table
        if (flow) {
            static const unsigned short c2spds[16] = {7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280,
                                                      8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757};
            t.c2spd = c2spds[x];
        }
        break;
    case 0x3:
        if (flow) t.vibratoWave = x;
        break;
    case 0x4:
        if (flow) t.tremoloWave = x;
        break;
    case 0x8:
        if (flow) t.pan = x * 17;
        break;
    case 0xB:
        if (flow) zolPatternLoop(x, row, t.loopRow, t.loopCount, flow->course);
        break;
    case 0xC:
        // The note is cut, not only hushed: a later volume does not bring it back.
        if (tick == x && x != 0) {
            t.volume = t.heardVolume = 0;
            t.cut = true;
            voices[index].stop();
        }
        break;
    case 0xD:
        if (!flow && tick == x) {
            // The delayed cell starts now, as it would have on the first tick.
            zolTrackerModule::Cell cell = t.cell;
            cell.effect = none;
            zolReplayFlow unused;
            readCell(index, cell, unused);
            t.cell.effect = specialEffect;
        }
        break;
    case 0xE:
        if (flow && x && flow->course.rowDelay == 0) flow->course.rowDelay = x + 1;
        break;
    default:
        break;
    }
}

void zolScreamTrackerEffects::volumeSlide(unsigned int index, unsigned int p, bool firstTick, bool combined) {
    Track& t = tracks[index];
    const unsigned int up = p >> 4, down = p & 0x0F;
    int change = 0;
    if (combined && firstTick) {
        // K and L slide from the second tick on only, their fine slides not at all.
    } else if (down == 0x0F && up != 0) {
        if (firstTick) change = static_cast<int>(up);
    } else if (up == 0x0F && down != 0) {
        if (firstTick) change = -static_cast<int>(down);
    } else if (!firstTick || module->fastVolumeSlides || (!combined && (p == 0x0F || p == 0xF0))) {
        change = down == 0 ? static_cast<int>(up) : -static_cast<int>(down);
    }
    int volume = static_cast<int>(t.volume) + change;
    if (volume < 0) volume = 0;
    if (volume > static_cast<int>(highestVolume)) volume = highestVolume;
    t.volume = t.heardVolume = static_cast<unsigned int>(volume);
}

void zolScreamTrackerEffects::portamento(unsigned int index, unsigned int p, bool firstTick, int direction) {
    Track& t = tracks[index];
    if (t.period == 0) return;
    int amount;
    if (p >= 0xF0) amount = firstTick ? static_cast<int>(p & 0x0F) * 4 : 0;
    else if (p >= 0xE0) amount = firstTick ? static_cast<int>(p & 0x0F) : 0;
    else amount = firstTick ? 0 : static_cast<int>(p) * 4;
    if (amount == 0) return;
    t.period += direction * amount;
    limitPeriod(t);
    // A slide that reaches period 0 stops the voice.
    if (t.period == 0) voices[index].stop();
    t.heardPeriod = t.period;
}

void zolScreamTrackerEffects::tonePortamento(unsigned int index) {
    Track& t = tracks[index];
    if (t.target == 0 || t.period == 0) return;
    const int speed = static_cast<int>(t.portaSpeed) * 4;
    if (t.period < t.target) {
        t.period = t.period + speed < t.target ? t.period + speed : t.target;
    } else if (t.period > t.target) {
        t.period = t.period - speed > t.target ? t.period - speed : t.target;
    }
    t.heardPeriod = t.period;
}

// The vibrato's deflection at its position, in Amiga periods for H (four of ST3's) and in
// ST3's for U; the position moves on after every tick but the first.
void zolScreamTrackerEffects::vibrato(unsigned int index, bool fine, bool firstTick) {
    Track& t = tracks[index];
    const int level = wave(t.vibratoWave, t.vibratoPosition);
    const int swing = ((level < 0 ? -level : level) * static_cast<int>(t.vibratoParameter & 0x0F)) >> 7;
    const int deflection = fine ? swing : swing * 4;
    t.heardPeriod = t.period + (level < 0 ? -deflection : deflection);
    if (!firstTick) t.vibratoPosition = (t.vibratoPosition + ((t.vibratoParameter >> 4) << 2)) & 0xFF;
}

// Like the vibrato, on every tick, moving on after every tick but the first.
void zolScreamTrackerEffects::tremolo(unsigned int index, bool firstTick) {
    Track& t = tracks[index];
    const int level = wave(t.tremoloWave, t.tremoloPosition);
    const int swing = ((level < 0 ? -level : level) * static_cast<int>(t.tremoloParameter & 0x0F)) >> 6;
    int volume = static_cast<int>(t.volume) + (level < 0 ? -swing : swing);
    if (volume < 0) volume = 0;
    if (volume > static_cast<int>(highestVolume)) volume = highestVolume;
    t.heardVolume = static_cast<unsigned int>(volume);
    if (!firstTick) t.tremoloPosition = (t.tremoloPosition + ((t.tremoloParameter >> 4) << 2)) & 0xFF;
}

// Ixy: x ticks heard, y ticks silent (at least one each), from the first tick on and counting
// on across rows.
void zolScreamTrackerEffects::tremor(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int on = (t.memory >> 4) ? t.memory >> 4 : 1, off = (t.memory & 0x0F) ? t.memory & 0x0F : 1;
    if (t.tremorCount == 0) {
        t.tremorOff = !t.tremorOff;
        t.tremorCount = t.tremorOff ? off : on;
    }
    --t.tremorCount;
    if (t.tremorOff) t.heardVolume = 0;
}

// Qxy: on every y-th tick of the row the note starts again, its volume changed as x says.
void zolScreamTrackerEffects::retrigger(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int every = t.memory & 0x0F;
    // Ticks are counted from the row the retriggers began on, or from the note; a cut note (^^
    // or SCx) is not retriggered.
    const bool due = t.retriggerTicks >= every;
    ++t.retriggerTicks;
    if (t.cut || every == 0 || !due) return;
    t.retriggerTicks = 1;
    int volume = static_cast<int>(t.volume);
    switch (t.memory >> 4) {
    case 1: case 2: case 3: case 4: case 5: volume -= 1 << ((t.memory >> 4) - 1); break;
    case 6: volume = volume * 2 / 3; break;
    case 7: volume /= 2; break;
    case 9: case 10: case 11: case 12: case 13: volume += 1 << ((t.memory >> 4) - 9); break;
    case 14: volume = volume * 3 / 2; break;
    case 15: volume *= 2; break;
    default: break;
    }
    if (volume < 0) volume = 0;
    if (volume > static_cast<int>(highestVolume)) volume = highestVolume;
    t.volume = t.heardVolume = static_cast<unsigned int>(volume);
    startNote(index, true);
}

void zolScreamTrackerEffects::sound(unsigned int index) {
    const Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    int period = t.heardPeriod;
    if (period > 0 && period < lowestHeardPeriod) period = lowestHeardPeriod;
    v.period = period > 0 ? static_cast<unsigned int>(period) : 0;
    const bool muted = index < zolTrackerModule::maxTracks && module->trackMuted[index];
    v.volume = muted || !t.sample ? 0 : t.heardVolume;
}

#include "channel/zolFastTrackerEffects.hpp"

#include <math.h>
#include <stdint.h>

namespace {
constexpr unsigned int highestVolume = 64;
constexpr unsigned int fullFadeout = 32768; // the fadeout's scale: a fadeout of 0x800 ends in 16 ticks
constexpr int highestNote = 118;          // B-9, 0-based with the relative note
constexpr int arpeggioTop = 96;           // an arpeggio plays no note above it
constexpr int linearTop = 7680;           // the linear period of note 0 (C-0)
constexpr int highestAmigaPeriod = 32000; // where FT2 stops a slide down
constexpr double middleC = 8363.0;        // Hz of C-4 (note 48) at finetune 0

const unsigned char sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
                                255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

enum Effect : unsigned int {
    arpeggio, portaUp, portaDown, tonePorta, vibratoEffect, tonePortaVolumeSlide, vibratoVolumeSlide, tremoloEffect,
    setPan, sampleOffset, volumeSlideEffect, positionJump, setVolume, patternBreak, extendedEffect, speedTempo,
    setGlobalVolume, globalVolumeSlide, keyOffEffect = 20, envelopePosition = 21, panSlideEffect = 25,
    multiRetrig = 27, tremorEffect = 29, extraFinePorta = 33
};

// Which of the arpeggio's three notes a tick plays: FT2 counts a row's ticks down from its speed
// and looks them up in a table of 16, so that on longer rows it reads on into the vibrato's
// sine, every entry of which but the first picks the third note.
unsigned int arpeggioStep(unsigned int speed, unsigned int tick) {
    const unsigned int left = speed > tick ? speed - tick : 0;
    if (left < 16) return left % 3;
    return left - 16 < 32 && sine[left - 16] == 0 ? 0 : 2;
}

// The vibrato's and tremolo's wave, -255..255, at position 0..63. FT2's ramp takes its second
// half from 255 down to 0 only while rampTurned; the tremolo asks the vibrato's position for
// that, not its own, so its ramp bends with the vibrato's phase.
int wave(unsigned int shape, unsigned int position, bool rampTurned) {
    position &= 63;
    const unsigned int half = position & 31;
    int level;
    switch (shape & 3) {
    case 1: level = rampTurned ? 255 - static_cast<int>(half) * 8 : static_cast<int>(half) * 8 + 1; break;
    case 0: level = sine[half]; break;
    default: level = 255; break; // square, and FT2 plays its "random" as square too
    }
    return position >= 32 ? -level : level;
}

// The auto-vibrato's wave, -64..64, at position 0..255.
int autoWave(unsigned int shape, unsigned int position) {
    position &= 255;
    switch (shape) {
    case 1: return position < 128 ? 64 : -64;
    case 2: return 64 - static_cast<int>(position) / 2; // ramp down
    case 3: return static_cast<int>(position) / 2 - 64; // ramp up
    default: {
        const int level = sine[(position >> 2) & 31] / 4;
        return position >= 128 ? -level : level;
    }
    }
}

// EDx with x > 0: the cell waits x ticks.
bool noteDelayed(const zolTrackerModule::Cell& cell) {
    return cell.effect == extendedEffect && (cell.parameter >> 4) == 0xD && (cell.parameter & 0x0F) != 0;
}

unsigned int clampVolume(int volume) {
    return volume < 0 ? 0 : volume > int(highestVolume) ? highestVolume : static_cast<unsigned int>(volume);
}

// The envelope's value, 0..64, at tick.
unsigned int envelopeValue(const zolTrackerModule::Envelope& e, unsigned int tick) {
    if (e.count == 0) return 64;
    unsigned int i = 0;
    while (i + 1 < e.count && e.points[i + 1].tick <= tick) ++i;
    const zolTrackerModule::Envelope::Point& a = e.points[i];
    if (i + 1 >= e.count || e.points[i + 1].tick <= a.tick) return a.value > 64 ? 64 : a.value;
    const zolTrackerModule::Envelope::Point& b = e.points[i + 1];
    const int span = b.tick - a.tick;
    const int value = a.value + (static_cast<int>(b.value) - a.value) * static_cast<int>(tick - a.tick) / span;
    return clampVolume(value);
}

// Moves an envelope on by a tick before the tick reads it (a fresh one is read where it stands
// first): it holds at its sustain point while the key is on, and wraps from its loop's end to
// its loop's start. FT2 never releases a panning envelope (stuck) that held at its sustain
// before the key went off.
void advanceEnvelope(const zolTrackerModule::Envelope& e, zolFastTrackerEffects::EnvelopeState& state, bool keyOn,
                     bool stuck) {
    if (e.count == 0) return;
    if (state.fresh) {
        state.fresh = false;
        return;
    }
    if (e.sustainOn && (keyOn || (stuck && state.held)) && e.sustain < e.count && state.tick == e.points[e.sustain].tick) {
        state.held = true;
        return;
    }
    // Released from its sustain, an envelope without a loop stays there for the key-off's tick.
    const bool released = state.held;
    state.held = false;
    if (released && !e.loopOn) return;
    ++state.tick;
    // A loop ending at the sustain point ends with the key.
    const bool loopReleased = !keyOn && e.sustainOn && e.sustain == e.loopEnd;
    if (e.loopOn && !loopReleased && e.loopEnd < e.count && e.loopStart < e.count &&
        state.tick >= e.points[e.loopEnd].tick)
        state.tick = e.points[e.loopStart].tick;
    // A stuck envelope holds from the tick it reaches its sustain point with the key on.
    if (stuck && keyOn && e.sustainOn && e.sustain < e.count && state.tick == e.points[e.sustain].tick)
        state.held = true;
}
} // namespace

void zolFastTrackerEffects::start(const zolTrackerModule& m, zolReplayVoice* trackVoices, zolReplayFlow& flow) {
    module = &m;
    voices = trackVoices;
    trackCount = m.tracks < unsigned(maxTracks) ? m.tracks : unsigned(maxTracks);
    songVolume = m.globalVolume;
    for (unsigned int t = 0; t < maxTracks; ++t) {
        tracks[t] = Track();
        tracks[t].pan = tracks[t].heardPan = 128;
        tracks[t].fadeout = fullFadeout;
        tracks[t].tremorOff = true;
    }
    row = 0;
    flow.speed = m.initialSpeed;
    flow.tempo = m.initialTempo;
}

unsigned int zolFastTrackerEffects::rowsOf(unsigned int order) const {
    if (order >= module->orders.size()) return 0;
    const unsigned int pattern = module->orders[order];
    return pattern >= module->patterns.size() ? 0 : module->patterns[pattern].rows;
}

bool zolFastTrackerEffects::loopInProgress() const {
    for (unsigned int t = 0; t < trackCount; ++t)
        if (tracks[t].loopCount) return true;
    return false;
}

zolLoopCounts zolFastTrackerEffects::loopCounts() const {
    zolLoopCounts counts;
    for (unsigned int t = 0; t < trackCount; ++t) {
        const uint64_t count = tracks[t].loopCount & 0x0F;
        if (t < 16) counts.low |= count << (4 * t);
        else counts.high |= count << (4 * (t - 16));
    }
    return counts;
}

double zolFastTrackerEffects::frequencyOf(unsigned int period) const {
    if (period == 0) return 0;
    if (module->linearFrequencies) return middleC * exp2((4608.0 - static_cast<double>(period)) / 768.0);
    return middleC * 1712.0 / static_cast<double>(period);
}

void zolFastTrackerEffects::updateSteps(const unsigned long long* steps, unsigned int outputRate) {
    for (unsigned int t = 0; t < trackCount; ++t) {
        zolReplayVoice& v = voices[t];
        if (!steps || !outputRate) {
            v.step = 0;
            continue;
        }
        // Most periods stand still from tick to tick: their step is worked out once.
        Track& track = tracks[t];
        if (track.stepRate != outputRate || track.stepPeriod != v.period) {
            const double step = frequencyOf(v.period) / outputRate * 4294967296.0;
            // A step beyond 2^16 frames an output frame is no pitch anyone hears.
            track.step = step < 281474976710656.0 ? static_cast<uint64_t>(step) : 281474976710656ull;
            track.stepPeriod = v.period;
            track.stepRate = outputRate;
        }
        v.step = track.step;
    }
}

int zolFastTrackerEffects::periodOf(int note, int finetune) const {
    if (module->linearFrequencies) {
        const int period = linearTop - note * 64 - finetune / 2;
        return period < 1 ? 1 : period;
    }
    return static_cast<int>(lround(1712.0 * exp2((48.0 - note) / 12.0 - finetune / 1536.0)));
}

void zolFastTrackerEffects::playRow(unsigned int order, unsigned int rowNumber, zolReplayFlow& flow) {
    const zolTrackerModule::Pattern& pattern = module->patterns[module->orders[order]];
    row = rowNumber;
    for (unsigned int t = 0; t < trackCount; ++t) {
        Track& track = tracks[t];
        track.cell = pattern.at(rowNumber, t, module->tracks);
        const bool delayed = noteDelayed(track.cell);
        // The volume heard stays as the last tremolo or tremor left it until the volume changes.
        track.heardPeriod = restingPeriod(t);
        if (!delayed) readCell(t, flow, false);
        else rowEffect(t, flow);
        envelopes(t);
        sound(t);
    }
}

void zolFastTrackerEffects::playTick(zolReplayTick at, zolReplayFlow& flow) {
    for (unsigned int t = 0; t < trackCount; ++t) {
        Track& track = tracks[t];
        track.heardPeriod = restingPeriod(t);
        // A row delay's repeats run as later ticks of the row, not as its first.
        tickEffect(t, at.tick, flow.speed);
        envelopes(t);
        sound(t);
    }
}

void zolFastTrackerEffects::readCell(unsigned int index, zolReplayFlow& flow, bool delayed) {
    Track& t = tracks[index];
    const zolTrackerModule::Cell& cell = t.cell;
    // Beside a note delay a tone portamento does not hold the note back: the note starts, and
    // the portamento slides on between with its old target and speed.
    const bool porta = !delayed && (cell.effect == tonePorta || cell.effect == tonePortaVolumeSlide || (cell.volume >> 4) == 0xF);
    const bool instrumentGiven = cell.instrument != 0;
    // K00 takes the key off before the row's note, which then does not start; an instrument
    // beside it gives the volume and fadeout back, the key left off, only to a playing
    // instrument without a volume envelope.
    const bool offFirst = cell.effect == keyOffEffect && cell.parameter == 0;
    // Beside a tone portamento, a key-off or K00 any instrument number means the one playing.
    if (instrumentGiven && !((porta || offFirst || cell.note == zolTrackerModule::keyOff) && t.instrument))
        t.instrument = cell.instrument <= module->instruments.size() ? &module->instruments[cell.instrument - 1] : nullptr;
    // A delayed cell without a note plays the last note again, with its instrument's sample.
    const unsigned int written = delayed && cell.note == zolTrackerModule::noNote ? t.lastNote : cell.note;
    if (offFirst) keyOff(index);
    if (written == zolTrackerModule::keyOff) {
        // A delayed key-off only starts the envelopes again; without a volume envelope it
        // silences the note, still without a fadeout.
        if (!delayed) keyOff(index);
        else if (t.instrument && t.instrument->volumeEnvelope.on) restartEnvelopes(index);
        else t.volume = t.heardVolume = 0;
        // An instrument beside the key-off gives the sample's volume back, to fade out from.
        if (instrumentGiven && t.sample)
            t.volume = t.heardVolume = t.sample->volume > highestVolume ? highestVolume : t.sample->volume;
    } else if (written >= 1 && written <= 96 && !offFirst) {
        t.lastNote = written;
        const zolTrackerModule::Sample* sample = nullptr;
        if (t.instrument && !t.instrument->samples.empty()) {
            const unsigned int s = t.instrument->sampleOfNote[written - 1];
            sample = s < t.instrument->samples.size() ? &t.instrument->samples[s] : nullptr;
        }
        if (porta) {
            // A tone portamento never starts a note, not even on a silent track.
            const zolTrackerModule::Sample* playing = t.sample ? t.sample : sample;
            const int note = static_cast<int>(written) - 1 + (playing ? playing->relativeNote : 0);
            if (note >= 0 && note <= highestNote) {
                t.target = periodOf(note, t.finetune);
                t.targetAbove = t.target < t.period;
            }
        } else if (sample) {
            // A note past the top is ignored. FT2 counts notes from 1 and still takes a real note
            // of 0, one below the lowest (FT2 plays it lower still; here, as libxmp, at the
            // lowest), ignoring any below that.
            const int written0 = static_cast<int>(written) - 1 + sample->relativeNote;
            const int note = written0 < 0 ? 0 : written0;
            if (written0 >= -1 && note <= highestNote) {
                t.sample = sample;
                t.note = note;
                // FT2 tunes in steps of 8 of the sample's finetune: its lower three bits go unheard.
                t.finetune = sample->finetune - ((sample->finetune % 8) + 8) % 8;
                if (cell.effect == extendedEffect && (cell.parameter >> 4) == 0x5)
                    t.finetune = (static_cast<int>(cell.parameter & 0x0F) - 8) * 16;
                // The tone portamento's target stays: only a note beside a portamento gives another.
                t.period = periodOf(note, t.finetune);
                triggerNote(index);
            }
        } else {
            t.sample = nullptr;
            t.period = 0;
            voices[index].stop();
        }
    }
    const bool enveloped = t.instrument && t.instrument->volumeEnvelope.on;
    if (instrumentGiven && written != zolTrackerModule::keyOff && !(offFirst && enveloped)) {
        resetInstrument(index);
        if (offFirst) t.keyOn = false;
    } else if (delayed && written >= 1 && written <= 96 && !offFirst) {
        // A delayed note starts the envelopes again as an instrument would, keeping the volume.
        restartEnvelopes(index);
    }
    t.heardPeriod = restingPeriod(index);
    // E90 on a row without a note plays the note again (once, not on a row delay's repeats).
    if (written == zolTrackerModule::noNote && cell.effect == extendedEffect && cell.parameter == 0x90 && t.sample &&
        t.period)
        startSample(index, 0);
    volumeColumn(index, true);
    if (!delayed) rowEffect(index, flow);
}

void zolFastTrackerEffects::triggerNote(unsigned int index) {
    Track& t = tracks[index];
    if (t.vibratoWave < 4) t.vibratoPosition = 0;
    if (t.tremoloWave < 4) t.tremoloPosition = 0;
    t.retriggerCount = 0;
    size_t offset = 0;
    if (t.cell.effect == sampleOffset) {
        if (t.cell.parameter) t.offset = t.cell.parameter;
        offset = static_cast<size_t>(t.offset) << 8;
    }
    startSample(index, offset);
}

void zolFastTrackerEffects::startSample(unsigned int index, size_t offset) {
    const Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    const zolTrackerModule::Sample* s = t.sample;
    if (!s || s->frames.empty()) {
        v.stop();
        return;
    }
    const size_t end = s->loopFrames ? s->loopStart + s->loopFrames : s->frames.size();
    // An offset past the sample's end plays nothing.
    if (offset >= end) {
        v.stop();
        return;
    }
    v.setRegisters(s->bankOffset + offset, end - offset, s->bankOffset);
    v.sixteenBit = s->sixteenBit;
    v.restart();
    if (s->loopFrames)
        v.setRegisters(s->bankOffset + s->loopStart, s->loopFrames, s->bankOffset);
    else
        v.setRegisters(s->bankOffset + end, 0, s->bankOffset);
}

// An instrument number takes the volume and pan of the sample playing and starts its
// envelopes, fadeout and auto-vibrato again, with or without a note.
void zolFastTrackerEffects::resetInstrument(unsigned int index) {
    Track& t = tracks[index];
    if (t.sample) {
        t.volume = t.sample->volume > highestVolume ? highestVolume : t.sample->volume;
        t.pan = t.sample->pan;
    }
    t.heardVolume = t.volume;
    restartEnvelopes(index);
}

// The key goes on again: the envelopes, fadeout, auto-vibrato and tremor start over.
void zolFastTrackerEffects::restartEnvelopes(unsigned int index) {
    Track& t = tracks[index];
    t.keyOn = true;
    t.fadeout = fullFadeout;
    t.volumeEnvelope = EnvelopeState{0, 64, true, false};
    t.panEnvelope = EnvelopeState{0, 32, true, false};
    t.autoVibratoPosition = 0;
    t.autoVibratoSweep = 0;
    // The tremor starts over too: its next tick begins the sound phase.
    t.tremorOff = true;
    t.tremorCount = 0;
}

// The fadeout begins, and the envelopes leave their sustain; without a volume envelope the
// note is silenced at once too (a volume given later is heard, fading).
void zolFastTrackerEffects::keyOff(unsigned int index) {
    Track& t = tracks[index];
    t.keyOn = false;
    if (!t.instrument || !t.instrument->volumeEnvelope.on) t.volume = t.heardVolume = 0;
}

void zolFastTrackerEffects::slideVolume(unsigned int index, int change) {
    Track& t = tracks[index];
    t.volume = t.heardVolume = clampVolume(static_cast<int>(t.volume) + change);
}

void zolFastTrackerEffects::volumeColumn(unsigned int index, bool firstTick) {
    Track& t = tracks[index];
    const unsigned int v = t.cell.volume, x = v & 0x0F;
    switch (v >> 4) {
    case 1: case 2: case 3: case 4: case 5:
        if (firstTick && v <= 0x50) t.volume = t.heardVolume = v - 0x10;
        break;
    case 6: if (!firstTick) slideVolume(index, -static_cast<int>(x)); break;
    case 7: if (!firstTick) slideVolume(index, static_cast<int>(x)); break;
    case 8: if (firstTick) slideVolume(index, -static_cast<int>(x)); break;
    case 9: if (firstTick) slideVolume(index, static_cast<int>(x)); break;
    case 0xA: if (firstTick && x) t.vibratoSpeed = x * 4; break;
    case 0xB:
        if (firstTick) {
            if (x) t.vibratoDepth = x;
        } else {
            vibrato(index, true);
        }
        break;
    case 0xC: if (firstTick) t.pan = x * 16; break;
    case 0xD: if (!firstTick) t.pan = t.pan > x ? t.pan - x : 0; break;
    case 0xE: if (!firstTick) t.pan = t.pan + x < 255 ? t.pan + x : 255; break;
    case 0xF:
        if (firstTick) {
            if (x && !noteDelayed(t.cell)) t.portaSpeed = x * 16;
        } else {
            tonePortamento(index);
        }
        break;
    default: break;
    }
}

void zolFastTrackerEffects::rowEffect(unsigned int index, zolReplayFlow& flow) {
    Track& t = tracks[index];
    const unsigned int p = t.cell.parameter;
    switch (t.cell.effect) {
    case portaUp: if (p) t.portaUp = p; break;
    case portaDown: if (p) t.portaDown = p; break;
    case tonePorta:
        // Beside the volume column's Mx, 3xx keeps Mx's speed and slides a second time with it.
        if (p && (t.cell.volume >> 4) != 0xF) t.portaSpeed = p;
        break;
    case vibratoEffect:
        if (p & 0xF0) t.vibratoSpeed = (p >> 4) * 4;
        if (p & 0x0F) t.vibratoDepth = p & 0x0F;
        vibrato(index, false);
        break;
    case tonePortaVolumeSlide:
    case vibratoVolumeSlide:
    case volumeSlideEffect:
        if (p) t.volumeSlide = p;
        if (t.cell.effect == vibratoVolumeSlide) vibrato(index, false);
        break;
    case tremoloEffect:
        if (p & 0xF0) t.tremoloSpeed = (p >> 4) * 4;
        if (p & 0x0F) t.tremoloDepth = p & 0x0F;
        tremolo(index, false);
        break;
    case setPan: t.pan = p; break;
    case positionJump:
        flow.course.jumpOrder = p;
        flow.course.orderJump = true;
        flow.course.breakRow = 0;
        flow.course.positionJump = true;
        break;
    case setVolume: t.volume = t.heardVolume = p > highestVolume ? highestVolume : p; break;
    case patternBreak: {
        const unsigned int r = (p >> 4) * 10 + (p & 0x0F);
        flow.course.breakRow = r < 256 ? r : 0;
        flow.course.positionJump = true;
        break;
    }
    case extendedEffect: extended(index, 0, &flow); break;
    case speedTempo:
        if (p == 0) break;
        if (p < 32) flow.speed = p;
        else flow.tempo = p;
        break;
    case setGlobalVolume: songVolume = p > highestVolume ? highestVolume : p; break;
    case globalVolumeSlide: if (p) t.globalSlide = p; break;
    case envelopePosition:
        // Lxx sets the envelope's tick as the ticks count it, not as a note starts it: this tick
        // moves it on before reading it, so a falling envelope set to 0 beside a note is a step
        // further down on each tick than the note alone would be (NoteOff2).
        t.volumeEnvelope = EnvelopeState{p, t.volumeEnvelope.value, false, false};
        // FT2 sets the panning envelope's position too only where the volume envelope sustains.
        if (t.instrument && t.instrument->volumeEnvelope.sustainOn)
            t.panEnvelope = EnvelopeState{p, t.panEnvelope.value, false, false};
        break;
    case panSlideEffect: if (p) t.panSlide = p; break;
    case multiRetrig:
        if (p & 0xF0) t.retrigger = (t.retrigger & 0x0F) | (p & 0xF0);
        if (p & 0x0F) t.retrigger = (t.retrigger & 0xF0) | (p & 0x0F);
        // A row with its note counts from it; one without goes on counting.
        if (t.cell.note == 0) multiRetrigger(index);
        break;
    case tremorEffect: if (p) t.tremor = p; break;
    case extraFinePorta: {
        const unsigned int x = p & 0x0F;
        if ((p >> 4) == 1) {
            if (x) t.extraFineUp = x;
            if (t.period) t.period = t.period - int(t.extraFineUp) > 1 ? t.period - int(t.extraFineUp) : 1;
        } else if ((p >> 4) == 2) {
            if (x) t.extraFineDown = x;
            if (t.period) t.period += int(t.extraFineDown);
        }
        t.heardPeriod = t.period;
        break;
    }
    default: break;
    }
}

void zolFastTrackerEffects::tickEffect(unsigned int index, unsigned int tick, unsigned int speed) {
    Track& t = tracks[index];
    const unsigned int p = t.cell.parameter;
    // A delayed cell's volume column waits for its note, which runs it (extended, EDx).
    const bool waiting = t.cell.effect == extendedEffect && (p >> 4) == 0xD && tick <= (p & 0x0F);
    if (!waiting) volumeColumn(index, false);
    switch (t.cell.effect) {
    case arpeggio:
        if (p && t.period) {
            const int step = arpeggioStep(speed, tick) == 1 ? int(p >> 4) : arpeggioStep(speed, tick) == 2 ? int(p & 0x0F) : 0;
            // The step counts from the semitone nearest the period, and stops at the top note.
            if (step) {
                const int note = nearestNote(t.period, t.finetune) + step;
                t.heardPeriod = note > arpeggioTop ? periodOf(arpeggioTop, 0) : periodOf(note, t.finetune);
            }
        }
        break;
    case portaUp:
        if (t.period) t.period = t.period - int(t.portaUp) * 4 > 1 ? t.period - int(t.portaUp) * 4 : 1;
        t.heardPeriod = t.period;
        break;
    case portaDown: {
        const int top = module->linearFrequencies ? linearTop : highestAmigaPeriod;
        if (t.period) t.period = t.period + int(t.portaDown) * 4 < top ? t.period + int(t.portaDown) * 4 : top;
        t.heardPeriod = t.period;
        break;
    }
    case tonePorta: tonePortamento(index); break;
    case vibratoEffect: vibrato(index, true); break;
    case tonePortaVolumeSlide:
    case vibratoVolumeSlide:
    case volumeSlideEffect: {
        if (t.cell.effect == tonePortaVolumeSlide) tonePortamento(index);
        if (t.cell.effect == vibratoVolumeSlide) vibrato(index, true);
        const unsigned int up = t.volumeSlide >> 4, down = t.volumeSlide & 0x0F;
        slideVolume(index, up ? static_cast<int>(up) : -static_cast<int>(down));
        break;
    }
    case tremoloEffect: tremolo(index, true); break;
    case extendedEffect: extended(index, tick, nullptr); break;
    case globalVolumeSlide: {
        const unsigned int up = t.globalSlide >> 4, down = t.globalSlide & 0x0F;
        const int volume = static_cast<int>(songVolume) + (up ? static_cast<int>(up) : -static_cast<int>(down));
        songVolume = clampVolume(volume);
        break;
    }
    case keyOffEffect: if (tick == p) keyOff(index); break;
    case panSlideEffect: {
        const unsigned int right = t.panSlide >> 4, left = t.panSlide & 0x0F;
        const int pan = static_cast<int>(t.pan) + (right ? static_cast<int>(right) : -static_cast<int>(left));
        t.pan = pan < 0 ? 0 : pan > 255 ? 255 : static_cast<unsigned int>(pan);
        break;
    }
    case multiRetrig: multiRetrigger(index); break;
    case tremorEffect: {
        const unsigned int on = (t.tremor >> 4) + 1, off = (t.tremor & 0x0F) + 1;
        if (t.tremorCount == 0) {
            t.tremorOff = !t.tremorOff;
            t.tremorCount = t.tremorOff ? off : on;
        }
        --t.tremorCount;
        t.heardVolume = t.tremorOff ? 0 : t.volume;
        break;
    }
    default: break;
    }
}

// Exy: on the row's first tick flow is given; later ticks run the retrigger, the cut and the delay.
void zolFastTrackerEffects::extended(unsigned int index, unsigned int tick, zolReplayFlow* flow) {
    Track& t = tracks[index];
    const unsigned int x = t.cell.parameter & 0x0F;
    switch (t.cell.parameter >> 4) {
    case 0x1:
        if (!flow) break;
        if (x) t.fineUp = x;
        if (t.period) t.period = t.period - int(t.fineUp) * 4 > 1 ? t.period - int(t.fineUp) * 4 : 1;
        t.heardPeriod = t.period;
        break;
    case 0x2:
        if (!flow) break;
        if (x) t.fineDown = x;
        if (t.period) t.period += int(t.fineDown) * 4;
        t.heardPeriod = t.period;
        break;
    case 0x3: if (flow) t.glissando = x != 0; break;
    case 0x4: if (flow) t.vibratoWave = x; break;
    case 0x6:
        if (flow) zolPatternLoop(x, row, t.loopRow, t.loopCount, flow->course);
        break;
    case 0x7: if (flow) t.tremoloWave = x; break;
    case 0x9:
        if (!flow && x && tick % x == 0) startSample(index, 0);
        break;
    case 0xA:
        if (!flow) break;
        if (x) t.fineVolumeUp = x;
        slideVolume(index, static_cast<int>(t.fineVolumeUp));
        break;
    case 0xB:
        if (!flow) break;
        if (x) t.fineVolumeDown = x;
        slideVolume(index, -static_cast<int>(t.fineVolumeDown));
        break;
    case 0xC:
        if (!flow && tick == x) t.volume = t.heardVolume = 0;
        break;
    case 0xD:
        if (!flow && tick == x) {
            // The delayed cell starts now, as it would have on the first tick, its effect aside.
            zolReplayFlow unused;
            readCell(index, unused, true);
            if ((t.cell.volume >> 4) != 0xF) volumeColumn(index, false);
        }
        break;
    case 0xE:
        // The last track's delay on the row is the one taken, E0 among them.
        if (flow) flow->course.rowDelay = x + 1;
        break;
    default: break;
    }
}

void zolFastTrackerEffects::tonePortamento(unsigned int index) {
    Track& t = tracks[index];
    if (t.target == 0 || t.period == 0) return;
    // FT2 slides the way it chose when the target was given, and turns round once it reaches
    // a target above the pitch it came from: a slide past the target and back is then cut short.
    const int speed = static_cast<int>(t.portaSpeed) * 4;
    if (t.targetAbove) {
        t.period -= speed;
        if (t.period <= t.target) {
            t.period = t.target;
            t.targetAbove = false;
        }
    } else {
        t.period = t.period + speed < t.target ? t.period + speed : t.target;
    }
    t.heardPeriod = restingPeriod(index);
}

// What a tick starts from: the period, in semitones while E3x's glissando is on (semitones at
// the note's finetune).
int zolFastTrackerEffects::restingPeriod(unsigned int index) const {
    const Track& t = tracks[index];
    return t.glissando && t.period ? periodOf(nearestNote(t.period, t.finetune), t.finetune) : t.period;
}

// The note whose period, at finetune, is nearest period; a period exactly halfway between two
// notes keeps the lower note (FT2's glissando steps only once its slide is past halfway).
int zolFastTrackerEffects::nearestNote(int period, int finetune) const {
    long note;
    if (module->linearFrequencies) {
        const long distance = linearTop - finetune / 2 - period;
        note = distance >= 0 ? (distance + 31) / 64 : -1;
    } else {
        const double exact = 48.0 - 12.0 * log2(static_cast<double>(period) / 1712.0) - finetune / 128.0;
        note = static_cast<long>(ceil(exact - 0.5));
    }
    return note < 0 ? 0 : note > highestNote ? highestNote : static_cast<int>(note);
}

// The vibrato moves the period in whole Amiga periods (4 of FT2's); a row's first tick plays
// the wave where it stands, later ticks move it on.
void zolFastTrackerEffects::vibrato(unsigned int index, bool moveOn) {
    Track& t = tracks[index];
    const unsigned int position = t.vibratoPosition >> 2;
    const int level = wave(t.vibratoWave, position, (position & 63) >= 32);
    const int swing = (level < 0 ? -level : level) * static_cast<int>(t.vibratoDepth) >> 7;
    t.heardPeriod = t.period + (level < 0 ? -swing : swing) * 4;
    if (moveOn) t.vibratoPosition = (t.vibratoPosition + t.vibratoSpeed) & 0xFF;
}

void zolFastTrackerEffects::tremolo(unsigned int index, bool moveOn) {
    Track& t = tracks[index];
    const int level = wave(t.tremoloWave, t.tremoloPosition >> 2, ((t.vibratoPosition >> 2) & 63) >= 32);
    t.heardVolume = clampVolume(static_cast<int>(t.volume) + level * static_cast<int>(t.tremoloDepth) / 64);
    if (moveOn) t.tremoloPosition = (t.tremoloPosition + t.tremoloSpeed) & 0xFF;
}

// Rxy: every y ticks the note starts again, its volume changed as x says.
void zolFastTrackerEffects::multiRetrigger(unsigned int index) {
    Track& t = tracks[index];
    const unsigned int every = t.retrigger & 0x0F;
    if (++t.retriggerCount < every) return;
    t.retriggerCount = 0;
    int volume = static_cast<int>(t.volume);
    switch (t.retrigger >> 4) {
    case 1: case 2: case 3: case 4: case 5: volume -= 1 << ((t.retrigger >> 4) - 1); break;
    case 6: volume = volume * 2 / 3; break;
    case 7: volume /= 2; break;
    case 9: case 10: case 11: case 12: case 13: volume += 1 << ((t.retrigger >> 4) - 9); break;
    case 14: volume = volume * 3 / 2; break;
    case 15: volume *= 2; break;
    default: break;
    }
    t.volume = t.heardVolume = clampVolume(volume);
    startSample(index, 0);
}

// After the tick's effects: the envelopes, the fadeout and the auto-vibrato move on.
void zolFastTrackerEffects::envelopes(unsigned int index) {
    Track& t = tracks[index];
    const zolTrackerModule::Instrument* in = t.instrument;
    if (!in) return;
    if (in->volumeEnvelope.on) {
        advanceEnvelope(in->volumeEnvelope, t.volumeEnvelope, t.keyOn, false);
        t.volumeEnvelope.value = envelopeValue(in->volumeEnvelope, t.volumeEnvelope.tick);
    } else {
        t.volumeEnvelope.value = 64;
    }
    if (!t.keyOn) t.fadeout = t.fadeout > in->fadeout ? t.fadeout - in->fadeout : 0;
    if (in->panEnvelope.on) {
        advanceEnvelope(in->panEnvelope, t.panEnvelope, t.keyOn, true);
        t.panEnvelope.value = envelopeValue(in->panEnvelope, t.panEnvelope.tick);
    } else {
        t.panEnvelope.value = 32;
    }
    if (in->vibratoDepth && t.period) {
        const unsigned int full = in->vibratoDepth << 8;
        if (in->vibratoSweep) {
            t.autoVibratoSweep += full / in->vibratoSweep;
            if (t.autoVibratoSweep > full) t.autoVibratoSweep = full;
        } else {
            t.autoVibratoSweep = full;
        }
        const int swing = autoWave(in->vibratoType, t.autoVibratoPosition) * static_cast<int>(t.autoVibratoSweep >> 8);
        t.heardPeriod += swing / 64;
        t.autoVibratoPosition = (t.autoVibratoPosition + in->vibratoRate) & 0xFF;
    }
}

void zolFastTrackerEffects::sound(unsigned int index) {
    Track& t = tracks[index];
    zolReplayVoice& v = voices[index];
    v.period = t.heardPeriod > 0 && t.sample ? static_cast<unsigned int>(t.heardPeriod) : 0;
    const uint64_t volume = static_cast<uint64_t>(t.heardVolume) * t.volumeEnvelope.value * t.fadeout;
    v.volume = t.sample ? static_cast<unsigned int>(volume / (64ull * fullFadeout)) : 0;
    const int pan = static_cast<int>(t.pan);
    const int room = 128 - (pan > 128 ? pan - 128 : 128 - pan);
    const int heard = pan + (static_cast<int>(t.panEnvelope.value) - 32) * room / 32;
    t.heardPan = heard < 0 ? 0 : heard > 255 ? 255 : static_cast<unsigned int>(heard);
}

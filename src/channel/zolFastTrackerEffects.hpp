// FastTracker 2's effects, as the replay's sequencer plays them: each track reads its cell of
// an XM module (zolTrackerModule), picks the sample its instrument maps the note to, plays it
// at FT2's linear or Amiga period, and runs the volume column and the effects 0..F, E, G, H, K,
// L, P, R, T and X tick by tick with their separate memories, the instrument's volume and
// panning envelopes, its fadeout after key-off and its auto-vibrato. Voices play the module's
// 8-bit sample bank, and its 16-bit frames for 16-bit samples and in the quality modes. Like the sequencer, it neither allocates nor locks.
#ifndef ZOL_CHANNEL_FAST_TRACKER_EFFECTS_HPP
#define ZOL_CHANNEL_FAST_TRACKER_EFFECTS_HPP

#include "asset/zolTrackerModule.hpp"
#include "channel/zolReplayEffects.hpp"
#include "channel/zolReplayVoice.hpp"

class zolFastTrackerEffects final : public zolReplayEffects {
public:
    // Every track starts silent at the module's speed, tempo and global volume; voices: one a
    // track, set to play the module's bank.
    void start(const zolTrackerModule& module, zolReplayVoice* voices, zolReplayFlow& flow);

    void playRow(unsigned int order, unsigned int row, zolReplayFlow& flow) override;
    void playTick(zolReplayTick at, zolReplayFlow& flow) override;
    bool loopInProgress() const override;
    zolLoopCounts loopCounts() const override;
    unsigned int rowsOf(unsigned int order) const override;
    void updateSteps(const unsigned long long* steps, unsigned int outputRate) override;
    unsigned int globalVolume() const override { return songVolume; }
    int pan(unsigned int track) const override { return static_cast<int>(tracks[track].heardPan); }

    struct EnvelopeState {
        unsigned int tick;
        unsigned int value; // 0..64
        bool fresh;         // (re)started by a note: the next tick reads it where it stands
        bool held;          // it stood at its sustain point on the last tick
    };

private:
    // The frequency in Hz that an FT2 period gives in the module's frequency mode.
    double frequencyOf(unsigned int period) const;

    struct Track {
        zolTrackerModule::Cell cell;
        const zolTrackerModule::Instrument* instrument; // the last one given, or null
        const zolTrackerModule::Sample* sample;         // the sample playing, or null
        unsigned int lastNote; // the last note written, 1..96
        int note;              // the note playing, 0-based with the sample's relative note
        int finetune;
        int period, target; // FT2's; 0: none
        bool targetAbove;   // the tone portamento slides up in pitch (down in period)
        int heardPeriod;
        unsigned int volume, heardVolume; // 0..64
        unsigned int pan, heardPan;       // 0..255
        bool keyOn;
        unsigned int fadeout; // 0..32768
        EnvelopeState volumeEnvelope, panEnvelope;
        unsigned int autoVibratoPosition, autoVibratoSweep;
        // Each effect's own memory.
        unsigned int portaUp, portaDown, portaSpeed, vibratoSpeed, vibratoDepth, tremoloSpeed, tremoloDepth;
        unsigned int volumeSlide, fineUp, fineDown, fineVolumeUp, fineVolumeDown, globalSlide, panSlide;
        unsigned int retrigger, tremor, extraFineUp, extraFineDown, offset;
        unsigned int vibratoPosition, tremoloPosition, vibratoWave, tremoloWave;
        unsigned int retriggerCount, tremorCount;
        bool tremorOff;
        bool glissando; // E3x: the tone portamento is heard in semitones
        unsigned int loopRow, loopCount;
        // updateSteps' last step and the period and output rate it was worked out for (rate 0: none).
        unsigned int stepPeriod, stepRate;
        uint64_t step;
    };

    void readCell(unsigned int track, zolReplayFlow& flow, bool delayed);
    void triggerNote(unsigned int track);
    void resetInstrument(unsigned int track);
    void restartEnvelopes(unsigned int track);
    void keyOff(unsigned int track);
    void volumeColumn(unsigned int track, bool firstTick);
    void rowEffect(unsigned int track, zolReplayFlow& flow);
    void tickEffect(unsigned int track, unsigned int tick, unsigned int speed);
    void extended(unsigned int track, unsigned int tick, zolReplayFlow* flow);
    void slideVolume(unsigned int track, int change);
    void tonePortamento(unsigned int track);
    void vibrato(unsigned int track, bool moveOn);
    void tremolo(unsigned int track, bool moveOn);
    void multiRetrigger(unsigned int track);
    void envelopes(unsigned int track);
    int periodOf(int note, int finetune) const;
    int nearestNote(int period, int finetune) const;
    int restingPeriod(unsigned int track) const;
    void startSample(unsigned int track, size_t offset);
    // The one writer of what a track's voice plays.
    void sound(unsigned int track);

    const zolTrackerModule* module = nullptr;
    zolReplayVoice* voices = nullptr;
    unsigned int trackCount = 0;
    unsigned int songVolume = 64; // G's and H's global volume
    unsigned int row = 0;
    Track tracks[maxTracks];
};

#endif

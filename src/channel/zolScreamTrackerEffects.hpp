// Scream Tracker 3's effects, as the replay's sequencer plays them: each track reads its cell
// of an S3M module (zolTrackerModule), starts its note at the period ST3 gives the sample's
// C-4 speed, and runs the lettered effects tick by tick with ST3's shared parameter memory,
// its period limits and its fast volume slides. Voices play the module's 8-bit sample bank, and
// its 16-bit frames for 16-bit samples and in the quality modes; AdLib instruments are not
// played, and neither is Y (panbrello), which ST3 does not have. Like the sequencer, it neither
// allocates nor locks.
#ifndef ZOL_CHANNEL_SCREAM_TRACKER_EFFECTS_HPP
#define ZOL_CHANNEL_SCREAM_TRACKER_EFFECTS_HPP

#include "asset/zolTrackerModule.hpp"
#include "channel/zolReplayEffects.hpp"
#include "channel/zolReplayVoice.hpp"

class zolScreamTrackerEffects final : public zolReplayEffects {
public:
    // Every track starts silent at the module's speed, tempo and global volume; voices: one a
    // track, set to play the module's bank.
    void start(const zolTrackerModule& module, zolReplayVoice* voices, zolReplayFlow& flow);

    void playRow(unsigned int order, unsigned int row, zolReplayFlow& flow) override;
    void playTick(zolReplayTick at, zolReplayFlow& flow) override;
    bool loopInProgress() const override;
    unsigned int rowsOf(unsigned int order) const override;
    void updateSteps(const unsigned long long* steps, unsigned int outputRate) override;
    // V's global volume, scaled by the master volume: ST3 mixes louder as it rises, and from 64
    // on the replay's gains are at their ceiling, so a higher one plays as 64.
    unsigned int globalVolume() const override { return songVolume * masterLevel / 64; }

    int pan(unsigned int track) const override { return static_cast<int>(tracks[track].pan); }

private:
    struct Track {
        zolTrackerModule::Cell cell;
        const zolTrackerModule::Sample* sample; // the sample playing, or null
        unsigned int note;      // the last note, 0-based (octave x 12 + semitone)
        uint32_t c2spd;
        int period;             // ST3's: 14317056 / Hz; 0 once a slide stopped the voice
        int target;             // of the tone portamento
        unsigned int portaSpeed, vibratoParameter, tremoloParameter, offset;
        size_t noteOffset;      // where the last note started in its sample
        unsigned int memory;    // the last parameter given; D, E, F, I, J, K, L, Q, R and S take it for a 0
        unsigned int volume;    // 0..64
        unsigned int pan;
        unsigned int vibratoPosition, tremoloPosition, vibratoWave, tremoloWave;
        unsigned int tremorCount;
        unsigned int loopRow, loopCount;
        bool tremorOff;
        bool cut;                // by ^^ or SCx, until the next note
        unsigned int retriggerTicks; // ticks of Q since its first row or the note
        int heardPeriod;         // after vibrato and arpeggio
        unsigned int heardVolume; // after tremolo and tremor
    };

    void readCell(unsigned int track, const zolTrackerModule::Cell& cell, zolReplayFlow& flow);
    // retriggered: by Q, from the sample's first frame.
    void startNote(unsigned int track, bool retriggered);
    // The voice plays the track's sample from frame offset (past a loop's end: its start).
    void startAt(unsigned int track, size_t offset);
    void rowEffect(unsigned int track, zolReplayFlow& flow);
    void tickEffect(unsigned int track, unsigned int tick);
    void special(unsigned int track, unsigned int tick, zolReplayFlow* flow);
    // combined: beside a vibrato or tone portamento (K, L), whose D0F and DF0 wait for the
    // second tick as every other slide does; D's own slide by 15 starts on the first.
    void volumeSlide(unsigned int track, unsigned int parameter, bool firstTick, bool combined);
    void portamento(unsigned int track, unsigned int parameter, bool firstTick, int direction);
    void tonePortamento(unsigned int track);
    void vibrato(unsigned int track, bool fine, bool firstTick);
    void tremolo(unsigned int track, bool firstTick);
    void tremor(unsigned int track);
    void retrigger(unsigned int track);
    int periodOf(unsigned int note, uint32_t c2spd) const;
    void limitPeriod(Track& t);
    // The one writer of what a track's voice plays.
    void sound(unsigned int track);
    unsigned int parameter(unsigned int track); // the cell's, or the memory for a 0

    const zolTrackerModule* module = nullptr;
    zolReplayVoice* voices = nullptr;
    unsigned int trackCount = 0;
    unsigned int songVolume = 64; // V's global volume
    unsigned int masterLevel = 64; // the module's master volume, at most 64
    unsigned int row = 0;          // the row playing
    unsigned int playingOrder = 0; // and its order
    Track tracks[maxTracks];
};

#endif

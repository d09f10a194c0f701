// ProTracker 2's effects, as the replay's sequencer plays them: each track reads its cell,
// starts its note and runs its effects tick by tick on its Amiga-style voice (zolReplayVoice),
// and asks the song's flow for jumps, loops, delays, speed and tempo. It reads the image and
// nothing else, never past its size, and neither allocates nor locks, so the mixer runs it.
// The one effect that writes, EFx (invert loop), writes into a copy of the image that the
// replay is given, never into the host's module. MODs of more than four tracks, which other
// trackers wrote, play notes and slides beyond ProTracker's three octaves, as those trackers do.
#ifndef ZOL_CHANNEL_PROTRACKER_EFFECTS_HPP
#define ZOL_CHANNEL_PROTRACKER_EFFECTS_HPP

#include <stddef.h>

#include "channel/zolModSong.hpp"
#include "channel/zolReplayEffects.hpp"
#include "channel/zolReplayVoice.hpp"

class zolProTrackerEffects final : public zolReplayEffects {
public:
    // Every track starts silent at speed 6, tempo 125. song: at most maxTracks tracks; voices:
    // one a track, set to play the image; copy: that image when it is the song's own copy,
    // which EFx inverts, or null; wide: the voices' wide copy of it, inverted alike, or null.
    void start(const zolModSong& song, zolReplayVoice* voices, unsigned char* copy, unsigned char* wide,
               zolReplayFlow& flow);

    void playRow(unsigned int order, unsigned int row, zolReplayFlow& flow) override;
    void playTick(zolReplayTick at, zolReplayFlow& flow) override;
    bool loopInProgress() const override;
    unsigned int rowsOf(unsigned int) const override { return zolModSong::rowsPerPattern; }
    void updateSteps(const unsigned long long* steps, unsigned int outputRate) override;
    unsigned int globalVolume() const override { return 64; }
    int pan(unsigned int) const override { return -1; }

private:
    struct Sample {
        size_t offset;             // into the image; past it for an empty record
        unsigned int lengthWords;
        unsigned int finetune;     // 0..15
        unsigned int volume;       // 0..64
        unsigned int repeatWords;
        unsigned int replenWords;  // 1 for no loop
    };

    // Vibrato or tremolo: its wave and the place in it.
    struct Oscillator {
        unsigned int command;  // speed in the high nibble, depth in the low one, each kept until given anew
        unsigned int position; // 0..255 along the wave; from 128 on, its lower half
        unsigned int waveform; // E4x's or E7x's x: 0 sine, 1 ramp, 2 and 3 square; bit 2: notes keep the position

        void take(unsigned int parameter);
        // The wave's deflection at the position, the depth scaled down by shift bits; then moves on.
        // ProTracker's ramp falls with the vibrato's position, so the caller gives that one.
        int swing(unsigned int shift, unsigned int rampPosition);
        void noteStarts();
    };

    // One track's replay state, named as ProTracker names it.
    struct Track {
        unsigned int note;      // first word of the cell: sample high bits, period
        unsigned int command;   // second word: sample low bits, effect, parameter
        size_t start;           // where a new note starts playing
        unsigned int length;    // words from start
        size_t loopStart;
        unsigned int replen;
        size_t sampleBase;      // the sample's first byte, for positions
        unsigned int period;
        unsigned int finetune;
        unsigned int volume;
        unsigned int wantedPeriod;
        bool portaUpward;
        unsigned int portaSpeed;
        Oscillator vibrato, tremolo;
        unsigned int glissando;  // E3x: tone portamento sounds whole notes unless 0
        unsigned int funkSpeed;  // EFx: how fast the loop is inverted, 0 for not
        unsigned int funkOffset; // EFx: the next byte is inverted once it reaches 128
        size_t waveStart;        // EFx: the byte last inverted, within the loop
        unsigned int sampleOffset;
        unsigned int loopRow, loopCount;
        unsigned int sample;    // the last sample number given, 0 for none
    };

    void loadSamples();
    // Each gives the period the track's voice is to play; heard: the one it plays now.
    unsigned int readCell(unsigned int track, size_t cell, unsigned int row, zolReplayFlow& flow);
    unsigned int rowEffects(unsigned int track, zolReplayTick at, unsigned int heard, zolReplayFlow& flow);
    unsigned int tickEffects(unsigned int track, zolReplayTick at, unsigned int heard, zolReplayFlow& flow);
    unsigned int extendedEffect(unsigned int track, zolReplayTick at, unsigned int heard, zolReplayFlow& flow);
    unsigned int arpeggio(unsigned int track, unsigned int tick, unsigned int heard);
    unsigned int portaUp(unsigned int track, unsigned int amount);
    unsigned int portaDown(unsigned int track, unsigned int amount);
    unsigned int tonePorta(unsigned int track, bool takeSpeed, unsigned int heard);
    unsigned int vibrato(unsigned int track, bool takeParameter);
    unsigned int retrigger(unsigned int track);
    // The volume the track's voice is to play.
    unsigned int tremolo(unsigned int track);
    // The one writer of what a track's voice plays.
    void sound(unsigned int track, unsigned int period, unsigned int volume);

    void setPeriodFromNote(unsigned int track);
    void setTonePorta(unsigned int track);
    void startNote(unsigned int track);
    void setRegisters(unsigned int track, size_t start, unsigned int words, size_t base);
    void volumeSlide(unsigned int track, unsigned int parameter);
    void sampleOffset(unsigned int track);
    void patternLoop(unsigned int track, unsigned int row, zolReplayFlow& flow);
    void invertLoop(unsigned int track);

    zolModSong song;
    // More than four tracks: notes and slides over seven octaves, not ProTracker's three.
    bool widePeriods;
    unsigned char* imageCopy; // the copy the song plays, or null
    unsigned char* wideCopy;  // its wide frames, or null
    zolReplayVoice* voices;
    Sample samples[zolModSong::sampleSlots];
    Track tracks[maxTracks];
};

#endif

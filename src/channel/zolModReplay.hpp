// The ProTracker 2 replay of one module: the song sequencer and every effect, tick by tick,
// driving one Amiga-style voice per track (zolReplayVoice). It reads the image and nothing
// else, never past its size, and neither allocates nor locks, so the mixer runs it. The one
// effect that writes, EFx (invert loop), writes into a copy of the image that the replay is
// given, never into the host's module.
#ifndef ZOL_CHANNEL_MOD_REPLAY_HPP
#define ZOL_CHANNEL_MOD_REPLAY_HPP

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "channel/zolReplayVoice.hpp"

// The PAL Amiga clock that periods divide.
constexpr uint32_t zolPalClock = 3546895;

// Steps of the replay's voices per period 0..1712 at an output rate: source frames per output
// frame in 32.32 (the speaker builds one table at every open).
void zolBuildReplaySteps(unsigned int rate, unsigned long long* steps);

class zolModReplay {
public:
    enum { maxTracks = 32, rowsPerPattern = 64, orderEntries = 128 };

    // Everything the replay needs of the module, checked against size once.
    struct Song {
        const unsigned char* image = nullptr;
        size_t size = 0;
        unsigned int tracks = 0;       // 1..32
        unsigned int length = 0;       // order entries in use, at most 128
        unsigned int restartOrder = 0; // below length
    };
    // The song of a module image: its header read within size (at least the header's bytes).
    static Song songOf(const unsigned char* image, size_t size);

    // Whether a song inverts loops: an EFx with x above 0 in a pattern its order table plays.
    static bool invertsLoops(const Song& song);
    // Takes copy, a copy of the image of the song started next (or null: EFx then inverts
    // nothing), and gives back the copy held before. The voices play the copy when there is one.
    std::unique_ptr<unsigned char[]> swapImageCopy(std::unique_ptr<unsigned char[]> copy);

    // Starts at order 0, row 0, speed 6, tempo 125. steps may be null when only the song's
    // course is wanted (its duration); voices then do not move. once: the song ends when it
    // would wrap or revisit a row; otherwise it loops at the restart order.
    void start(const Song& song, unsigned int outputRate, const unsigned long long* steps, bool once);
    // Runs the next tick; false once the song has ended (nothing of that tick was done).
    bool tick();
    // Output frames of the tick last run.
    unsigned int tickFrames() const { return framesOfTick; }
    // Continues at order, row from the next tick on, as a fresh row.
    void jump(unsigned int order, unsigned int row);

    unsigned int order() const { return playingOrder; }
    unsigned int row() const { return playingRow; }
    // Tick within the row, 0 on the row's first tick (counting on through row delays).
    unsigned int tickInRow() const { return ticksIntoRow; }
    unsigned int trackCount() const { return song.tracks; }
    // The tempo last set: the timer takes it from the next tick on.
    unsigned int currentTempo() const { return newTempo; }
    const zolReplayVoice& voice(unsigned int track) const { return voices[track]; }
    zolReplayVoice& voice(unsigned int track) { return voices[track]; }
    // The track's volume 0..64 as it is heard now.
    unsigned int trackVolume(unsigned int track) const { return voices[track].volume; }

    // Frames of the current tick the mixer has still to play.
    unsigned int framesLeft = 0;

    // Output frames of one pass of the song at rate, ending as once-playback does; a song that
    // never ends is cut at about six hours.
    static uint64_t songFrames(const Song& song, unsigned int rate);

private:
    struct Sample {
        size_t offset;             // into the image; past it for an empty record
        unsigned int lengthWords;
        unsigned int finetune;     // 0..15
        unsigned int volume;       // 0..64
        unsigned int repeatWords;
        unsigned int replenWords;  // 1 for no loop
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
        unsigned int vibratoCommand, vibratoPosition;
        unsigned int tremoloCommand, tremoloPosition;
        unsigned int waveControl;
        unsigned int glissando;  // low nibble E3x, high nibble EFx's speed
        unsigned int funkOffset; // EFx: the next byte is inverted once it reaches 128
        size_t waveStart;        // EFx: the byte last inverted, within the loop
        unsigned int sampleOffset;
        unsigned int loopRow, loopCount;
        bool retrigger;         // the voice restarts once every track's registers are set
        unsigned int sample;    // the last sample number given, 0 for none
    };

    unsigned int effect(const Track& t) const { return (t.command >> 8) & 0x0F; }
    unsigned int parameter(const Track& t) const { return t.command & 0xFF; }

    void loadSamples();
    void readRow();
    // cell: the track's cell of the row, an offset into the image.
    void playVoice(unsigned int track, size_t cell);
    void setPeriodFromNote(unsigned int track);
    void rowEffects(unsigned int track);
    void tickEffects(unsigned int track);
    void tickEffectsOnPeriod(unsigned int track);
    void extendedEffect(unsigned int track);
    void retrigger(unsigned int track);
    void nextPosition();
    void setRegisters(unsigned int track, size_t start, unsigned int words, size_t base);

    void arpeggio(unsigned int track);
    void portaUp(unsigned int track, unsigned int amount);
    void portaDown(unsigned int track, unsigned int amount);
    void setTonePorta(unsigned int track);
    void tonePorta(unsigned int track, bool takeSpeed);
    void vibrato(unsigned int track, bool takeParameter);
    void tremolo(unsigned int track);
    void volumeSlide(unsigned int track, unsigned int parameter);
    void sampleOffsetEffect(unsigned int track);
    void patternLoop(unsigned int track);
    void invertLoop(unsigned int track);

    bool loopInProgress() const;
    bool visited(unsigned int order, unsigned int row) const;
    void markVisited(unsigned int order, unsigned int row);

    Song song;
    std::unique_ptr<unsigned char[]> imageCopy; // the copy the song plays, or null
    Sample samples[32];
    Track tracks[maxTracks];
    zolReplayVoice voices[maxTracks];
    const unsigned long long* stepTable;
    unsigned int outputRate;
    bool playOnce;
    bool ended;
    bool stopAfterTick; // F00: the song stops after this tick
    bool wrapped;       // the song went past its last order

    unsigned int speed, tempo, newTempo, counter;
    unsigned int songPosition, patternPosition; // the next row to read
    unsigned int playingOrder, playingRow, ticksIntoRow;
    unsigned int breakPosition;
    bool positionJump, breakFlag;
    unsigned int rowDelay, rowDelayLeft;
    unsigned int lowMask;
    uint64_t frameRemainder;
    unsigned int framesOfTick;
    uint64_t rowsVisited[orderEntries]; // bit r of entry o: row r of order o was played
};

#endif

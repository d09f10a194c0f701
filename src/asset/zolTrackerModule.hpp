// A FastTracker 2 (XM) or Scream Tracker 3 (S3M) module as its loader leaves it: one form for
// both formats that a replay reads without going back to the file. The loaders check every
// count, offset and length against the image and copy out what they keep, so the module owns
// all its data and never points into the image; what lies past the image is left out (a cut
// sample is shortened, a cut pattern plays its missing rows empty).
#ifndef ZOL_ASSET_TRACKER_MODULE_HPP
#define ZOL_ASSET_TRACKER_MODULE_HPP

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

struct zolTrackerModule {
    enum class Format { screamTracker3, fastTracker2 };
    enum { maxTracks = 32, maxOrders = 256, maxRows = 256, maxVolume = 64, keyOff = 97, noteCut = 254, noNote = 0 };
    enum { nameBytes = 32 };

    // One cell. note: 0 none, 1..96 (XM) or 1..120 (S3M) for C-0 upward, keyOff (XM note 97,
    // S3M "==="), noteCut (S3M "^^"). instrument: 0 none, else 1-based. volume: S3M 0 none or
    // 1..65 for 0..64; XM the volume column's byte as stored. effect: S3M's letter A..Z as
    // 1..26 (0 none); XM's effect number 0..35 with the parameter (0, 0 is none).
    struct Cell {
        uint8_t note, instrument, volume, effect, parameter;
    };

    struct Pattern {
        unsigned int rows = 64;
        std::vector<Cell> cells; // rows x tracks, row by row
        const Cell& at(unsigned int row, unsigned int track, unsigned int tracks) const {
            return cells[static_cast<size_t>(row) * tracks + track];
        }
    };

    // Sample frames as signed 16-bit (8-bit data scaled by 256). A ping-pong loop is stored
    // unrolled: its frames forward then backward, loopFrames twice the written loop, so that a
    // voice only ever loops forward.
    struct Sample {
        char name[nameBytes] = {};
        std::vector<int16_t> frames;
        uint32_t loopStart = 0, loopFrames = 0; // 0 frames: no loop
        bool pingPong = false;
        bool sixteenBit = false;
        unsigned int volume = 64; // 0..64
        int finetune = 0;         // XM: -128..127 (1/128 semitone)
        int relativeNote = 0;     // XM: semitones added to the note
        unsigned int pan = 128;   // XM: 0..255
        uint32_t c2spd = 8363;    // S3M: Hz of C-4
        size_t bankOffset = 0;    // where its 8-bit frames start in the module's bank
    };

    struct Envelope {
        struct Point {
            uint16_t tick;
            uint8_t value; // 0..64
        };
        Point points[12] = {};
        unsigned int count = 0; // 0..12
        unsigned int sustain = 0, loopStart = 0, loopEnd = 0;
        bool on = false, sustainOn = false, loopOn = false;
    };

    // An XM instrument, or an S3M one with its one sample (AdLib instruments keep no sample).
    struct Instrument {
        char name[nameBytes] = {};
        uint8_t sampleOfNote[96] = {}; // index into samples for notes 1..96
        std::vector<Sample> samples;
        Envelope volumeEnvelope, panEnvelope;
        unsigned int fadeout = 0; // XM: subtracted from 32768 every tick after key-off
        unsigned int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
        bool adlib = false; // S3M: an AdLib instrument, not played
    };

    Format format = Format::screamTracker3;
    char name[nameBytes] = {};
    char tracker[nameBytes] = {}; // as the file names it, or the tracker its version word names
    unsigned int version = 0;     // XM: 0x0102..0x0104; S3M: the Cwt/v word
    unsigned int tracks = 0;      // 1..32
    std::vector<uint16_t> orders; // pattern numbers; S3M's 254 (skip) is kept for the sequencer
    unsigned int restartOrder = 0;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    unsigned int initialSpeed = 6, initialTempo = 125;
    unsigned int globalVolume = 64; // 0..64
    unsigned int masterVolume = 48; // S3M: 0..127 (bit 7 of the byte is the stereo flag)
    bool stereo = true;             // S3M: the master volume's stereo flag
    bool linearFrequencies = false; // XM
    bool amigaLimits = false;       // S3M: periods kept within the Amiga's
    bool fastVolumeSlides = false;  // S3M: slides on every tick (ST3.00 and the flag)
    unsigned int trackPan[maxTracks] = {}; // 0..255, the track's starting pan
    bool trackMuted[maxTracks] = {};       // S3M: a disabled channel

    // Every sample's frames as signed 8-bit bytes, one sample after another: what the replay's
    // voices play.
    std::vector<unsigned char> bank;
    // The same frames at 16 bits for the quality modes, as zolPutWideFrame lays them out.
    std::vector<unsigned char> wideBank;

    // Samples over all instruments.
    unsigned int sampleCount() const;
    // Fills the bank from the samples' frames (may throw std::bad_alloc).
    void buildBank();
};

// Whether image holds an XM (of a version loaded) or an S3M.
bool zolIsTrackerModule(const unsigned char* image, size_t size);
// Loads the XM or S3M of image into module: ZOL_OK, ZOL_ERROR_UNSUPPORTED when it is neither
// (or an XM version not loaded), ZOL_ERROR_MALFORMED when its header or tables do not fit the
// image, ZOL_ERROR_NO_MEMORY.
int zolLoadTrackerModule(const unsigned char* image, size_t size, std::unique_ptr<zolTrackerModule>& module);
int zolLoadScreamTracker3(const unsigned char* image, size_t size, zolTrackerModule& module);
int zolLoadFastTracker2(const unsigned char* image, size_t size, zolTrackerModule& module);

#endif

// What a MOD song is, read from its image: its tracks, orders and restart, its samples and
// where their bytes lie, whether it inverts loops, and how long one pass of it lasts. The replay
// and the speaker's playMusic both take these facts from here.
#ifndef ZOL_CHANNEL_MOD_SONG_HPP
#define ZOL_CHANNEL_MOD_SONG_HPP

#include <stddef.h>
#include <stdint.h>

#include "asset/zolModHeader.hpp"

struct zolTrackerModule;

struct zolModSong {
    enum { rowsPerPattern = 64, orderEntries = 128, sampleSlots = 32 };

    // One sample slot: its header record, and where its bytes start in the image (the image's
    // size when they start at or past its end). Slot 0 is a cell's "no sample": all zero.
    struct Sample {
        zolModHeader::Sample record;
        size_t offset;
    };

    const unsigned char* image = nullptr;
    size_t size = 0;
    unsigned int tracks = 0;       // as the signature names them
    bool paired = false;           // each pattern stored as two 4-track halves (FLT8, EXO8)
    unsigned int length = 0;       // order entries in use, at most 128
    unsigned int restartOrder = 0; // below length

    // The song of a module image: its header read within size (at least the header's bytes).
    static zolModSong of(const unsigned char* image, size_t size);

    // Every slot, in one walk of the records: the bytes of the samples follow the patterns, each
    // sample's after the one before.
    void loadSamples(Sample (&samples)[sampleSlots]) const;
    // Whether the song inverts loops: an EFx with x above 0 in a pattern its order table plays.
    bool invertsLoops() const;
    // Output frames of one pass of the song at rate, ending as once-playback does; a song that
    // never ends is cut at about six hours.
    uint64_t frames(unsigned int rate) const;
};

// The same for an S3M module.
uint64_t zolTrackerSongFrames(const zolTrackerModule& module, unsigned int rate);

#endif

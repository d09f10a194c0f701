// White-box access for tests: the library's classes name this struct as a friend.
#ifndef ZOL_TEST_ACCESS_HPP
#define ZOL_TEST_ACCESS_HPP

#include "zol.hpp"

struct zolTestAccess {
    static unsigned int bufferCount(const zolWinMM& d) { return d.bufferCount; }
    static unsigned int bufferBytes(const zolWinMM& d) { return d.bufferBytes; }
    static unsigned int totalBytes(const zolWinMM& d) { return d.totalBytes; }
    static unsigned int frameBytes(const zolWinMM& d) { return d.frameBytes; }
    static const unsigned char* bufferMemory(const zolWinMM& d) { return d.bufferMemory; }

    static zolSoundChannel* soundChannel(zolSpeaker& speaker, unsigned int index) {
        return &speaker.soundChannels[index];
    }
    static zolMusicChannel* musicChannel(zolSpeaker& speaker, unsigned int index) {
        return &speaker.musicChannels[index];
    }
    static zolDriver* driver(zolSpeaker& speaker) { return speaker.driver; }
    static unsigned int outputRate(const zolSpeaker& s) { return s.outputRate; }
    static unsigned int output16Bit(const zolSpeaker& s) { return s.output16Bit; }
    static unsigned int outputStereo(const zolSpeaker& s) { return s.outputStereo; }

    // The mixer as a plain frame loop over every channel (tests/speaker/reference_mixer.cpp).
    static void referenceMix(zolSpeaker& speaker, unsigned char* buffer, int bytes);
    static unsigned char playState(const zolChannel& c) { return c.playState.load(); }

    static unsigned int volumeLevel(const zolChannel& c) { return c.volumeLevel.load(); }
    static unsigned int baseRate(const zolChannel& c) { return c.baseRate; }
    static bool rateChanged(const zolChannel& c) { return c.rateChanged.load(); }
    static void setBaseRate(zolChannel& c, unsigned int rate) { c.baseRate = rate; }
    static void setMixVolume(zolChannel& c, unsigned int v) { c.mixVolume.store(v); }
    static void play(zolChannel& c, bool paused) { c.play(paused); }
    // A sound channel of an open speaker is started as the play commands do it.
    static void play(zolSpeaker& s, zolSoundChannel& c, bool paused) {
        c.play(paused);
        s.noteSoundStarted(static_cast<unsigned int>(&c - s.soundChannels));
    }

    static unsigned int cursor(const zolSoundChannel& c) { return c.cursor.load(); }
    static unsigned int step(const zolSoundChannel& c) { return c.step; }
    // The quality mode's step and the 24 bits below the cursor.
    static unsigned long long fineStep(const zolSoundChannel& c) { return c.fine.step; }
    static unsigned int fineFraction(const zolSoundChannel& c) { return c.fine.fraction; }
    static unsigned int end(const zolSoundChannel& c) { return c.end.load(); }
    // Binds raw sample bytes to a sound channel as a playback start would.
    static void bind(zolSoundChannel& c, const unsigned char* data, unsigned int frames, bool is8Bit,
                     bool isStereo, unsigned int rate) {
        c.sampleData.store(data);
        c.end.store(frames << 8);
        c.is8Bit.store(is8Bit);
        c.isStereo.store(isStereo);
        c.baseRate = rate;
        c.playFrequency.store(rate);
        c.playSpeed.store(128);
        c.cursor.store(0);
        c.rateChanged.store(true);
    }
    static void setCursor(zolSoundChannel& c, unsigned int cursor) { c.cursor.store(cursor); }

    // Gives a sound raw PCM bytes, borrowed, as a memory load without the copy bit would.
    static void setPcm(zolSound& s, unsigned char* data, unsigned int frames, bool is8Bit, bool isStereo,
                       unsigned int rate) {
        s.sampleData = data;
        s.ownsData = false;
        s.frameCount = frames;
        s.is8Bit = is8Bit;
        s.isStereo = isStereo;
        s.baseRate = rate;
        s.playFrequency = rate;
        s.playSpeed = 128;
    }

    // Music assets and music channels.
    static const unsigned char* moduleData(const zolMusic& m) { return m.moduleData; }
    static size_t moduleSize(const zolMusic& m) { return m.moduleSize; }
    static bool ownsData(const zolMusic& m) { return m.ownsData; }
    static unsigned int translatePTSign(const char* signature) {
        char copy[4] = {signature[0], signature[1], signature[2], signature[3]};
        return zolMusic::translatePTSign(copy);
    }
    static unsigned int getNumPattern(struct_ModHeader* header) { return zolMusic::getNumPattern(header); }

    static const unsigned char* moduleData(const zolMusicChannel& c) { return c.moduleData; }
    static const unsigned char* patternData(const zolMusicChannel& c) { return c.patternData; }
    static unsigned int trackCount(const zolMusicChannel& c) { return c.trackCount; }
    static unsigned int currentPattern(const zolMusicChannel& c) { return c.currentPattern.load(); }
    static unsigned int currentOrder(const zolMusicChannel& c) { return c.currentOrder.load(); }
    static unsigned int rowOffset(const zolMusicChannel& c) { return c.rowOffset.load(); }
    static unsigned int restartOrder(const zolMusicChannel& c) { return c.restartOrder; }
    static unsigned int trackPan(const zolMusicChannel& c, unsigned int t) { return c.trackPan[t].load(); }
    static unsigned int trackMixVolume(const zolMusicChannel& c, unsigned int t) { return c.trackMixVolume[t].load(); }
    static void setTrackVolume(zolMusicChannel& c, unsigned int t, unsigned int v) { c.trackVolume[t] = v; }
    static const unsigned char* sampleStart(const zolMusicChannel& c, unsigned int k) { return c.sampleStart[k]; }
    static unsigned int sampleLength(const zolMusicChannel& c, unsigned int k) { return c.sampleLength[k]; }
    static unsigned int sampleLoopStart(const zolMusicChannel& c, unsigned int k) { return c.sampleLoopStart[k]; }
    static unsigned int sampleLoopLength(const zolMusicChannel& c, unsigned int k) { return c.sampleLoopLength[k]; }
    static unsigned int sampleVolume(const zolMusicChannel& c, unsigned int k) { return c.sampleVolume[k]; }
    static unsigned int sampleFinetune(const zolMusicChannel& c, unsigned int k) { return c.sampleFinetune[k]; }
    static size_t moduleSize(const zolMusicChannel& c) { return c.moduleSize; }

    // Sounds: what the loaders made, and the decoder steps.
    static const unsigned char* sampleData(const zolSound& s) { return s.sampleData; }
    static bool ownsData(const zolSound& s) { return s.ownsData; }
    static int initMsAdpcm(zolSound& s, struct_WaveHeader* header) { return s.init_MSADPCM(header); }
    static int decodeMsAdpcm(zolSound& s, unsigned char** data, unsigned int* length, bool freeSource) {
        return s.decode_MSADPCM(data, length, freeSource);
    }
    static int nibbleMsAdpcm(zolSound& s, struct_decodestate_MSADPCM* state, unsigned char code, short* coef) {
        return s.nibble_MSADPCM(state, code, coef);
    }
    static const struct_ADPCMFormat& adpcmFormat(const zolSound& s) { return s.adpcmFormat; }
};

#endif

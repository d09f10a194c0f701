// White-box access for tests: the library's classes name this struct as a friend.
#ifndef ZOL_TEST_ACCESS_HPP
#define ZOL_TEST_ACCESS_HPP

#include "zol.hpp"

struct zolTestAccess {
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

    static unsigned int volumeLevel(const zolChannel& c) { return c.volumeLevel.load(); }
    static unsigned int baseRate(const zolChannel& c) { return c.baseRate; }
    static bool rateChanged(const zolChannel& c) { return c.rateChanged.load(); }
    static void setBaseRate(zolChannel& c, unsigned int rate) { c.baseRate = rate; }
    static void setMixVolume(zolChannel& c, unsigned int v) { c.mixVolume.store(v); }
    static void play(zolChannel& c, bool paused) { c.play(paused); }

    static unsigned int cursor(const zolSoundChannel& c) { return c.cursor.load(); }
    static unsigned int step(const zolSoundChannel& c) { return c.step; }
    static unsigned int end(const zolSoundChannel& c) { return c.end; }
    // Binds raw sample bytes to a sound channel as a playback start would.
    static void bind(zolSoundChannel& c, const unsigned char* data, unsigned int frames, bool is8Bit,
                     bool isStereo, unsigned int rate) {
        c.sampleData = data;
        c.end = frames << 8;
        c.is8Bit = is8Bit;
        c.isStereo = isStereo;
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
};

#endif

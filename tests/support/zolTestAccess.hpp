// White-box access for tests: the library's classes name this struct as a friend.
#ifndef ZOL_TEST_ACCESS_HPP
#define ZOL_TEST_ACCESS_HPP

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "zol.hpp"

struct zolTestAccess {
    static unsigned int bufferCount(const zolWinMM& d) { return d.bufferCount; }
    static unsigned int bufferBytes(const zolWinMM& d) { return d.bufferBytes; }
    static unsigned int totalBytes(const zolWinMM& d) { return d.totalBytes; }
    static unsigned int frameBytes(const zolWinMM& d) { return d.frameBytes; }
    static const unsigned char* bufferMemory(const zolWinMM& d) { return d.bufferMemory; }
    static zolWaveDevice* device(const zolWinMM& d) { return d.device; }
    // Whether the idle pause holds the driver's output (read under its lock).
    static bool idle(zolWinMM& d) {
        d.enterCriticalSection();
        const bool idle = d.idle;
        d.leaveCriticalSection();
        return idle;
    }

    // The sound pool and behind it the hidden voices that play out stolen playbacks.
    static unsigned int soundVoiceCount(const zolSpeaker& speaker) { return 2 * speaker.soundChannelCount; }
    static zolSoundChannel* soundChannel(zolSpeaker& speaker, unsigned int index) {
        return &speaker.soundChannels[index];
    }
    static zolMusicChannel* musicChannel(zolSpeaker& speaker, unsigned int index) {
        return &speaker.musicChannels[index];
    }
    static zolDriver* driver(zolSpeaker& speaker) { return speaker.driver; }
    static zolSpeakerState* speakerState(zolSpeaker& speaker) { return speaker.state; }
    // The event queue's readiness flag: how often it was set, and the threads that wait on it
    // (defined by tests/speaker/test_event_waits.cpp).
    static unsigned long long eventSignals(const zolSpeaker& speaker);
    static unsigned int eventWaiters(const zolSpeaker& speaker);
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
    // A sound channel of an open speaker is started as the play commands do it. It reaches into
    // the speaker's private state: tests that use it link the static library
    // (zol_add_internal_test), which builds zolSpeakerAccess.cpp into them.
    static void play(zolSpeaker& s, zolSoundChannel& c, bool paused);

    static unsigned int cursor(const zolSoundChannel& c) { return c.cursor.load(); }
    static unsigned int step(const zolSoundChannel& c) { return c.step; }
    // The quality mode's step and the 24 bits below the cursor.
    static unsigned long long fineStep(const zolSoundChannel& c) { return c.fine.step; }
    static unsigned int fineFraction(const zolSoundChannel& c) { return c.fine.fraction; }
    static const zolFilterVoice& filterVoice(const zolSoundChannel& c) { return c.filterSlot->voice; }
    // The coefficients a host published last, while no other host publishes.
    static zolBiquadCoefficients publishedFilter(const zolSoundChannel& c) {
        const zolFilterPublished& p = c.filterSlot->shared;
        return p.sets[p.middle.load() & 3].coefficients;
    }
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
    static bool isTracker(const zolMusic& m) { return m.trackerModule != nullptr; }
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
    // Every field of a channel kind, for the copy test: writing gives the field a value that a
    // new channel does not hold (derived from the number given), reading gives it as a number.
    template <class Channel>
    struct Field {
        std::string name;
        std::function<void(Channel&, uint64_t)> write;
        std::function<uint64_t(const Channel&)> read;
    };
    template <class Channel, class Owner, class T>
    static void addPointer(std::vector<Field<Channel>>& f, const char* name, T* Owner::*member) {
        f.push_back({name, [member](Channel& c, uint64_t v) { c.*member = reinterpret_cast<T*>(v); },
                     [member](const Channel& c) { return reinterpret_cast<uint64_t>(c.*member); }});
    }
    template <class Channel>
    static void addBaseFields(std::vector<Field<Channel>>& f) {
        addPointer(f, "mixLock", &Channel::mixLock);
        addPointer(f, "groupVolume", &Channel::groupVolume);
        addAtomic(f, "volumeLevel", &Channel::volumeLevel);
        addAtomic(f, "mixVolume", &Channel::mixVolume);
        addAtomic(f, "panPosition", &Channel::panPosition);
        addAtomic(f, "playState", &Channel::playState);
        addAtomic(f, "baseRate", &Channel::baseRate);
        addAtomic(f, "playFrequency", &Channel::playFrequency);
        addAtomic(f, "playSpeed", &Channel::playSpeed);
        addAtomic(f, "playback", &Channel::playback);
        addPlain(f, "priority", &Channel::priority);
        addFlag(f, "looping", &Channel::looping);
        addFlag(f, "rateChanged", &Channel::rateChanged);
        f.push_back({"groupFading",
                     [](Channel& c, uint64_t v) { c.groupFading = reinterpret_cast<const std::atomic<bool>*>(v); },
                     [](const Channel& c) { return reinterpret_cast<uint64_t>(c.groupFading); }});
        addPlain(f, "outputRate", &Channel::outputRate);
        addFlag(f, "ramping", &Channel::ramping);
        addPlain(f, "stopReason", &Channel::stopReason);
        static unsigned int zolVolumeRamp::*const rampFields[] = {&zolVolumeRamp::from,   &zolVolumeRamp::to,
                                                                  &zolVolumeRamp::frames, &zolVolumeRamp::done,
                                                                  &zolVolumeRamp::endReason, &zolVolumeRamp::nextStep};
        for (unsigned int i = 0; i < 6; ++i) {
            unsigned int zolVolumeRamp::*member = rampFields[i];
            f.push_back({"ramp." + std::to_string(i),
                         [member](Channel& c, uint64_t v) { c.ramp.*member = static_cast<unsigned int>(v); },
                         [member](const Channel& c) { return static_cast<uint64_t>(c.ramp.*member); }});
        }
    }
    template <class Channel, class Owner, class T>
    static void addAtomic(std::vector<Field<Channel>>& f, const char* name, std::atomic<T> Owner::*member) {
        f.push_back({name, [member](Channel& c, uint64_t v) { (c.*member).store(static_cast<T>(v)); },
                     [member](const Channel& c) { return static_cast<uint64_t>((c.*member).load()); }});
    }
    template <class Channel, class Owner>
    static void addFlag(std::vector<Field<Channel>>& f, const char* name, std::atomic<bool> Owner::*member) {
        f.push_back({name, [member](Channel& c, uint64_t) { (c.*member).store(!(c.*member).load()); },
                     [member](const Channel& c) { return static_cast<uint64_t>((c.*member).load()); }});
    }
    template <class Channel, class Owner, class T>
    static void addPlain(std::vector<Field<Channel>>& f, const std::string& name, T Owner::*member) {
        f.push_back({name, [member](Channel& c, uint64_t v) { c.*member = static_cast<T>(v); },
                     [member](const Channel& c) { return static_cast<uint64_t>(c.*member); }});
    }
    static std::vector<Field<zolSoundChannel>> soundChannelFields() {
        std::vector<Field<zolSoundChannel>> f;
        addBaseFields(f);
        f.push_back({"sampleData",
                     [](zolSoundChannel& c, uint64_t v) { c.sampleData.store(reinterpret_cast<const unsigned char*>(v)); },
                     [](const zolSoundChannel& c) { return reinterpret_cast<uint64_t>(c.sampleData.load()); }});
        addPlain(f, "step", &zolSoundChannel::step);
        addAtomic(f, "cursor", &zolSoundChannel::cursor);
        addAtomic(f, "end", &zolSoundChannel::end);
        addFlag(f, "is8Bit", &zolSoundChannel::is8Bit);
        addFlag(f, "isStereo", &zolSoundChannel::isStereo);
        addPointer(f, "sound", &zolSoundChannel::sound);
        f.push_back({"fine.step", [](zolSoundChannel& c, uint64_t v) { c.fine.step = v; },
                     [](const zolSoundChannel& c) { return static_cast<uint64_t>(c.fine.step); }});
        f.push_back({"fine.fraction", [](zolSoundChannel& c, uint64_t v) { c.fine.fraction = static_cast<unsigned int>(v); },
                     [](const zolSoundChannel& c) { return static_cast<uint64_t>(c.fine.fraction); }});
        f.push_back({"fine.storedCursor",
                     [](zolSoundChannel& c, uint64_t v) { c.fine.storedCursor = static_cast<unsigned int>(v); },
                     [](const zolSoundChannel& c) { return static_cast<uint64_t>(c.fine.storedCursor); }});
        return f;
    }
    static std::vector<Field<zolMusicChannel>> musicChannelFields() {
        typedef zolMusicChannel M;
        std::vector<Field<M>> f;
        addBaseFields(f);
        f.push_back({"moduleData", [](M& c, uint64_t v) { c.moduleData.store(reinterpret_cast<const unsigned char*>(v)); },
                     [](const M& c) { return reinterpret_cast<uint64_t>(c.moduleData.load()); }});
        addPointer(f, "patternData", &M::patternData);
        addAtomic(f, "trackCount", &M::trackCount);
        addAtomic(f, "currentPattern", &M::currentPattern);
        addAtomic(f, "rowOffset", &M::rowOffset);
        addAtomic(f, "currentOrder", &M::currentOrder);
        addPlain(f, "restartOrder", &M::restartOrder);
        addPlain(f, "moduleSize", &M::moduleSize);
        addPointer(f, "music", &M::music);
        addAtomic(f, "songLength", &M::songLength);
        addPointer(f, "replay", &M::replay);
        f.push_back({"replaying", [](M& c, uint64_t) { c.replaying = !c.replaying; },
                     [](const M& c) { return static_cast<uint64_t>(c.replaying); }});
        for (unsigned int i = 0; i < sizeof(M::orderTable); ++i)
            f.push_back({"orderTable[" + std::to_string(i) + "]",
                         [i](M& c, uint64_t v) { c.orderTable[i] = static_cast<unsigned char>(v | 1); },
                         [i](const M& c) { return static_cast<uint64_t>(c.orderTable[i]); }});
        for (unsigned int t = 0; t < M::maxTracks; ++t) {
            const std::string at = "[" + std::to_string(t) + "]";
            f.push_back({"trackVolume" + at, [t](M& c, uint64_t v) { c.trackVolume[t] = static_cast<unsigned int>(v); },
                         [t](const M& c) { return static_cast<uint64_t>(c.trackVolume[t]); }});
            f.push_back({"trackMixVolume" + at,
                         [t](M& c, uint64_t v) { c.trackMixVolume[t].store(static_cast<unsigned int>(v)); },
                         [t](const M& c) { return static_cast<uint64_t>(c.trackMixVolume[t].load()); }});
            f.push_back({"trackPan" + at, [t](M& c, uint64_t v) { c.trackPan[t].store(static_cast<unsigned int>(v)); },
                         [t](const M& c) { return static_cast<uint64_t>(c.trackPan[t].load()); }});
        }
        for (unsigned int k = 0; k < M::sampleSlots; ++k) {
            const std::string at = "[" + std::to_string(k) + "]";
            addSampleField(f, "sampleLength" + at, k, &M::sampleLength);
            addSampleField(f, "sampleLoopStart" + at, k, &M::sampleLoopStart);
            addSampleField(f, "sampleLoopLength" + at, k, &M::sampleLoopLength);
            addSampleField(f, "sampleVolume" + at, k, &M::sampleVolume);
            addSampleField(f, "sampleFinetune" + at, k, &M::sampleFinetune);
            f.push_back({"sampleStart" + at, [k](M& c, uint64_t v) { c.sampleStart[k] = reinterpret_cast<const unsigned char*>(v); },
                         [k](const M& c) { return reinterpret_cast<uint64_t>(c.sampleStart[k]); }});
        }
        return f;
    }
    template <class Array>
    static void addSampleField(std::vector<Field<zolMusicChannel>>& f, const std::string& name, unsigned int k,
                               Array zolMusicChannel::*member) {
        f.push_back({name, [k, member](zolMusicChannel& c, uint64_t v) { (c.*member)[k] = static_cast<unsigned int>(v); },
                     [k, member](const zolMusicChannel& c) { return static_cast<uint64_t>((c.*member)[k]); }});
    }
    // The fields that a copy by the copy constructor or by assignment does not carry over from
    // a channel whose every field was written; empty when both copy everything.
    template <class Channel>
    static std::string fieldsLostByCopies(const std::vector<Field<Channel>>& fields) {
        Channel source;
        Channel fresh;
        std::string lost;
        for (size_t i = 0; i < fields.size(); ++i) {
            fields[i].write(source, 0x40 + i);
            if (fields[i].read(source) == fields[i].read(fresh)) lost += "(unwritten " + fields[i].name + ") ";
        }
        Channel constructed(source);
        Channel assigned;
        assigned = source;
        for (const Field<Channel>& field : fields) {
            if (field.read(constructed) != field.read(source)) lost += "constructor:" + field.name + " ";
            if (field.read(assigned) != field.read(source)) lost += "assignment:" + field.name + " ";
        }
        return lost;
    }

    static const struct_ADPCMFormat& adpcmFormat(const zolSound& s) { return s.adpcmFormat; }
};

#endif

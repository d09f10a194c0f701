// Contract: any sequence of calls through the C interface that keeps its rules (a sound or a
// module is not unloaded while a channel plays it, nor a sound while playingSoundInstance counts
// it: a ramped stop's or a steal's fade-out still reads it) crashes nothing, leaks nothing, trips
// no sanitizer, and every call returns one of the codes zol.h documents for it.
//
// The input is a little program: each instruction is an opcode byte followed by its operand
// bytes; a program that runs out of bytes reads zeros. The speaker renders into a render driver
// on this thread, so a program always does the same thing. To add a command, add a function
// and its row to the instruction table at the end of this file.
#include <dirent.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <float.h>
#include <math.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zol.h"

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

bool isLoadResult(int result) {
    return result == ZOL_OK || result == ZOL_ERROR_NO_MEMORY || result == ZOL_ERROR_UNSUPPORTED ||
           result == ZOL_ERROR_NOT_FOUND || result == ZOL_ERROR_MALFORMED;
}

struct Fixture {
    std::string path;
    std::vector<unsigned char> bytes;
};

// Every file of a folder whose name ends in one of the suffixes, sorted by name, so that an
// input picks the same fixture on every machine.
std::vector<Fixture> readFixtures(const char* folder, std::initializer_list<const char*> suffixes) {
    std::vector<Fixture> fixtures;
    DIR* dir = opendir(folder);
    require(dir != nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        bool wanted = false;
        for (const char* suffix : suffixes) {
            const size_t length = strlen(suffix);
            wanted = wanted || (name.size() > length && name.compare(name.size() - length, length, suffix) == 0);
        }
        if (!wanted) continue;
        Fixture fixture;
        fixture.path = std::string(folder) + "/" + name;
        FILE* file = fopen(fixture.path.c_str(), "rb");
        require(file != nullptr);
        unsigned char chunk[4096];
        size_t count;
        while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) fixture.bytes.insert(fixture.bytes.end(), chunk, chunk + count);
        fclose(file);
        fixtures.push_back(fixture);
    }
    closedir(dir);
    std::sort(fixtures.begin(), fixtures.end(), [](const Fixture& a, const Fixture& b) { return a.path < b.path; });
    require(!fixtures.empty());
    return fixtures;
}

const std::vector<Fixture>& soundFixtures() {
    static const std::vector<Fixture> fixtures = readFixtures(ZOL_FUZZ_SOUND_FIXTURES, {".wav"});
    return fixtures;
}

const std::vector<Fixture>& musicFixtures() {
    static const std::vector<Fixture> fixtures = readFixtures(ZOL_FUZZ_MUSIC_FIXTURES, {".mod", ".bin"});
    return fixtures;
}

class Program {
public:
    Program(const uint8_t* bytes, size_t count) : data(bytes), size(count), at(0) {}
    bool done() const { return at >= size; }
    unsigned int byte() { return at < size ? data[at++] : 0u; }
    unsigned int word() { return byte() | byte() << 8; }
    unsigned int quad() { return word() | word() << 16; }

private:
    const uint8_t* data;
    size_t size;
    size_t at;
};

constexpr unsigned int soundSlots = 4;
constexpr unsigned int musicSlots = 2;
constexpr int unbound = -1;
// Rendering is the slow part: a program mixes at most this much, so that every input stays fast.
constexpr size_t renderBudget = 256 * 1024;

struct Machine {
    Machine() : driver(zolRenderDriver_create()), speaker(zolSpeaker_create()), open(false), suspended(false),
                musicCount(0), soundCount(0), rendered(0) {
        require(driver && speaker);
        for (zolSound*& sound : sounds) require((sound = zolSound_create()) != nullptr);
        for (zolMusic*& music : musics) require((music = zolMusic_create()) != nullptr);
    }
    ~Machine() {
        zolSpeaker_destroy(speaker);
        for (zolSound* sound : sounds) zolSound_destroy(sound);
        for (zolMusic* music : musics) zolMusic_destroy(music);
        zolRenderDriver_destroy(driver);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    unsigned int channelCount() const { return musicCount + soundCount; }
    bool isMusicChannel(unsigned int number) const { return number < musicCount; }

    // A channel keeps the asset its last start bound; stopping every such channel is how this
    // program keeps the rule that an asset outlives its playbacks.
    void stopChannelsOf(int slot, bool music) {
        for (unsigned int number = 0; number < channelCount(); ++number) {
            if (binding[number] != slot || isMusicChannel(number) != music) continue;
            zolChannel* channel = zolSpeaker_channel(speaker, static_cast<int>(number));
            require(channel != nullptr);
            zolChannel_stop(channel);
            require(!zolChannel_playing(channel) && !zolChannel_paused(channel));
        }
    }

    // Stops the channels a sound slot bound, then renders until nothing reads the sound (what
    // ramped stops and steals took off its channels fades out for a few ms). False, and the
    // sound stays loaded, while the speaker is suspended or the rendering budget runs out, or
    // when another slot plays the same data: a loader that did not copy shares it.
    bool letGoOfSound(int slot) {
        stopChannelsOf(slot, false);
        for (unsigned int round = 0; zolSpeaker_playingSoundInstance(speaker, sounds[slot]) > 0; ++round) {
            const int bytes = 4096;
            if (suspended || round == 64 || rendered > renderBudget) return false;
            rendered += bytes;
            block.assign(bytes, 0);
            require(zolRenderDriver_render(driver, block.data(), bytes) == ZOL_OK);
        }
        return true;
    }

    // Sound channels that have not been stopped (of one slot, or of all): what playback limits count.
    unsigned int busyChannelsOf(int slot) {
        unsigned int busy = 0;
        for (unsigned int number = musicCount; number < channelCount(); ++number) {
            if (slot != unbound && binding[number] != slot) continue;
            zolChannel* channel = zolSpeaker_channel(speaker, static_cast<int>(number));
            if (zolChannel_playing(channel) || zolChannel_paused(channel)) ++busy;
        }
        return busy;
    }
    unsigned int busyChannels() { return busyChannelsOf(unbound); }

    zolRenderDriver* driver;
    zolSpeaker* speaker;
    zolSound* sounds[soundSlots];
    zolMusic* musics[musicSlots];
    bool open;
    bool suspended;
    unsigned int musicCount;
    unsigned int soundCount;
    std::vector<int> binding; // per global channel number: the slot its last start bound
    size_t rendered;
    std::vector<unsigned char> block;
};

unsigned int pickRate(Program& program) {
    static const unsigned int rates[] = {8000, 11025, 22050, 44100, 48000, 1, 4000, 96000, 192000};
    const unsigned int choice = program.byte();
    if (choice < sizeof rates / sizeof rates[0]) return rates[choice];
    // Now and then any rate at all, up to 16 million Hz.
    return choice == 0xFF ? program.word() | program.byte() << 16 : rates[choice % 5];
}

void closeSpeaker(Machine& m) {
    require(zolSpeaker_close(m.speaker) == ZOL_OK);
    require(zolSpeaker_channel(m.speaker, 0) == nullptr);
    require(zolSpeaker_maxChannelMusics(m.speaker) == 0 && zolSpeaker_maxChannelSounds(m.speaker) == 0);
    m.open = false;
    m.musicCount = m.soundCount = 0;
    m.binding.clear();
}

// Opens the speaker, closing it first when it is open: pool sizes up to 4 music channels and
// 71 sound channels (more than one 64-channel word of the started set).
void openSpeaker(Machine& m, Program& program) {
    if (m.open) closeSpeaker(m);
    const unsigned int rate = pickRate(program);
    const unsigned int shape = program.byte();
    const unsigned int bits = (shape & 1) ? 8 : 16;
    const bool stereo = (shape & 2) != 0;
    const unsigned int musics = (shape >> 2) % 5;
    const unsigned int sounds = program.byte() % 72;
    const int result = zolSpeaker_openDriver(m.speaker, zolRenderDriver_driver(m.driver), rate, bits, stereo, musics, sounds);
    require(result == ZOL_OK || result == ZOL_ERROR_INVALID || result == ZOL_ERROR_NO_MEMORY);
    if (result != ZOL_OK) return;
    require(zolSpeaker_maxChannelMusics(m.speaker) == musics && zolSpeaker_maxChannelSounds(m.speaker) == sounds);
    require(zolSpeaker_getVolumeSounds(m.speaker) == 64 && zolSpeaker_getVolumeMusics(m.speaker) == 64);
    m.open = true;
    m.suspended = false;
    m.musicCount = musics;
    m.soundCount = sounds;
    m.binding.assign(musics + sounds, unbound);
}

void setBufferLength(Machine& m, Program& program) {
    const int ms = static_cast<int>(program.word()) - 1000;
    const int result = zolSpeaker_setBufferLength(m.speaker, ms);
    if (m.open) require(result == ZOL_ERROR_ALREADY_OPEN);
    else require(result == (ms < 0 ? ZOL_ERROR_NEGATIVE_LENGTH : ZOL_OK));
}

// Loads a fixture into a sound slot, from its file or from memory; one choice in eight names a
// file that does not exist.
void loadSound(Machine& m, Program& program) {
    const unsigned int slot = program.byte() % soundSlots;
    const unsigned int how = program.byte();
    const Fixture& fixture = soundFixtures()[program.byte() % soundFixtures().size()];
    if (!m.letGoOfSound(static_cast<int>(slot))) return;
    int result;
    if (how % 8 == 7) {
        result = zolSound_loadFileUtf8(m.sounds[slot], "/nonexistent/zol/fuzz.wav");
        require(result == ZOL_ERROR_NOT_FOUND);
    } else if (how & 1) {
        result = zolSound_loadFileUtf8(m.sounds[slot], fixture.path.c_str());
    } else {
        result = zolSound_loadMemory(m.sounds[slot], fixture.bytes.data(), static_cast<unsigned int>(fixture.bytes.size()), how >> 1);
    }
    require(isLoadResult(result));
    require(zolSound_loaded(m.sounds[slot]) == (result == ZOL_OK));
    if (result == ZOL_OK) {
        require(zolSound_bits(m.sounds[slot]) == 8 || zolSound_bits(m.sounds[slot]) == 16);
        require(zolSound_channels(m.sounds[slot]) == 1 || zolSound_channels(m.sounds[slot]) == 2);
    }
}

void unloadSound(Machine& m, Program& program) {
    const unsigned int slot = program.byte() % soundSlots;
    if (!m.letGoOfSound(static_cast<int>(slot))) return;
    zolSound_destroy(m.sounds[slot]);
    require((m.sounds[slot] = zolSound_create()) != nullptr);
}

void loadMusic(Machine& m, Program& program) {
    const unsigned int slot = program.byte() % musicSlots;
    const unsigned int how = program.byte();
    const Fixture& fixture = musicFixtures()[program.byte() % musicFixtures().size()];
    m.stopChannelsOf(static_cast<int>(slot), true);
    const int result = (how & 1) ? zolMusic_loadFileUtf8(m.musics[slot], fixture.path.c_str())
                                 : zolMusic_loadMemory(m.musics[slot], fixture.bytes.data(),
                                                       static_cast<unsigned int>(fixture.bytes.size()), how >> 1);
    require(isLoadResult(result) && result != ZOL_ERROR_NOT_FOUND);
    require(zolMusic_loaded(m.musics[slot]) == (result == ZOL_OK));
}

void unloadMusic(Machine& m, Program& program) {
    const unsigned int slot = program.byte() % musicSlots;
    m.stopChannelsOf(static_cast<int>(slot), true);
    zolMusic_destroy(m.musics[slot]);
    require((m.musics[slot] = zolMusic_create()) != nullptr);
}

// The settings a sound's next playback starts from.
void setSound(Machine& m, Program& program) {
    zolSound* sound = m.sounds[program.byte() % soundSlots];
    const unsigned int which = program.byte();
    const unsigned int value = program.word();
    switch (which % 10) {
    case 0: zolSound_setVolume(sound, value % 80); break;
    case 1: zolSound_setFadeout(sound, value); break;
    case 2: zolSound_setFrequency(sound, value * 4); break;
    case 3: zolSound_setSpeed(sound, value % 1024); break;
    case 4:
        zolSound_setLoop(sound, value & 1);
        require(zolSound_getLoop(sound) == ((value & 1) != 0));
        break;
    case 5: zolSound_setPan(sound, value % 300); break;
    case 6:
        zolSound_setMaxplaybacks(sound, static_cast<int>(value % 6) - 1);
        require(zolSound_getMaxplaybacks(sound) == static_cast<int>(value % 6) - 1);
        break;
    case 7: {
        // A region inside the data is kept; any other clears it to the whole sound.
        const unsigned int frames = zolSound_frames(sound);
        const unsigned int start = program.word(), end = program.word();
        zolSound_setLoopRegion(sound, start, end);
        if (zolSound_loaded(sound) && start < end && end <= frames)
            require(zolSound_getLoopStart(sound) == start && zolSound_getLoopEnd(sound) == end);
        else if (zolSound_loaded(sound))
            require(zolSound_getLoopStart(sound) == 0 && zolSound_getLoopEnd(sound) == frames);
        break;
    }
    default:
        zolSound_setPriority(sound, value % 256);
        require(zolSound_getPriority(sound) == value % 256);
        break;
    }
}

void setMusic(Machine& m, Program& program) {
    zolMusic* music = m.musics[program.byte() % musicSlots];
    const unsigned int which = program.byte();
    const unsigned int value = program.word();
    switch (which % 5) {
    case 0: zolMusic_setVolume(music, value % 80); break;
    case 1: zolMusic_setFrequency(music, value * 4); break;
    case 2: zolMusic_setSpeed(music, value % 1024); break;
    case 3:
        zolMusic_setLoop(music, value & 1);
        require(zolMusic_getLoop(music) == ((value & 1) != 0));
        break;
    default: zolMusic_setPan(music, value % 300); break;
    }
}

// The flags byte picks any channel or one pool index (sometimes past the pool), and paused.
unsigned int playFlags(Program& program, unsigned int poolSize) {
    const unsigned int choice = program.byte();
    unsigned int flags = (choice & 1) ? ZOL_PLAY_ANY_CHANNEL : (choice >> 2) % (poolSize + 2);
    if (choice & 2) flags |= ZOL_PLAY_PAUSED;
    return flags;
}

void playSound(Machine& m, Program& program) {
    const unsigned int pick = program.byte();
    const unsigned int slot = pick % soundSlots;
    zolSound* sound = m.sounds[slot];
    const unsigned int fade = program.byte();
    const unsigned int flags = playFlags(program, m.soundCount) | ((pick & 0x80) ? ZOL_PLAY_STEAL : 0u);
    const int result = (fade & 1) ? zolSpeaker_playSoundFadeIn(m.speaker, sound, flags, fade >> 1)
                                  : zolSpeaker_playSound(m.speaker, sound, flags);
    if (result == ZOL_ERROR_REFUSED) return;
    require(m.open && zolSound_loaded(sound));
    require(result >= static_cast<int>(m.musicCount) && result < static_cast<int>(m.channelCount()));
    if (!(flags & ZOL_PLAY_ANY_CHANNEL)) require(static_cast<unsigned int>(result) == m.musicCount + (flags & ZOL_PLAY_CHANNEL_MASK));
    m.binding[static_cast<unsigned int>(result)] = static_cast<int>(slot);
    zolChannel* channel = zolSpeaker_channel(m.speaker, result);
    require(channel != nullptr);
    require(zolChannel_paused(channel) == ((flags & ZOL_PLAY_PAUSED) != 0));
    // The limit counts this sound's busy channels on a free choice, but every busy channel on
    // an explicit one, where a start on an idle pool is always accepted. A steal at the limit
    // takes a playback of the same data, which may be another slot's (a loader that did not copy
    // shares it) or one started before the limit was lowered: the slot's count may exceed it.
    const int limit = zolSound_getMaxplaybacks(sound);
    if (limit >= 0 && (flags & ZOL_PLAY_ANY_CHANNEL) && !(flags & ZOL_PLAY_STEAL)) require(m.busyChannelsOf(static_cast<int>(slot)) <= static_cast<unsigned int>(limit));
    if (limit >= 0 && !(flags & ZOL_PLAY_ANY_CHANNEL)) require(m.busyChannels() <= std::max(1u, static_cast<unsigned int>(limit)));
}

void playMusic(Machine& m, Program& program) {
    const unsigned int slot = program.byte() % musicSlots;
    const unsigned int options = program.byte();
    unsigned int flags = playFlags(program, m.musicCount);
    if (options & 1) flags |= ZOL_PLAY_REPLAY;
    if (options & 2) flags |= ZOL_PLAY_ONCE;
    const int result = zolSpeaker_playMusic(m.speaker, m.musics[slot], flags);
    if (result == ZOL_ERROR_REFUSED) return;
    require(m.open && zolMusic_loaded(m.musics[slot]));
    require(result >= 0 && result < static_cast<int>(m.musicCount));
    if (!(flags & ZOL_PLAY_ANY_CHANNEL)) require(static_cast<unsigned int>(result) == (flags & ZOL_PLAY_CHANNEL_MASK));
    m.binding[static_cast<unsigned int>(result)] = static_cast<int>(slot);
}

// One command on one channel, the number sometimes past the pools (no channel there).
void steerChannel(Machine& m, Program& program) {
    const unsigned int number = program.byte() % (m.channelCount() + 2);
    const unsigned int which = program.byte();
    const unsigned int value = program.quad();
    zolChannel* channel = zolSpeaker_channel(m.speaker, static_cast<int>(number));
    require((channel != nullptr) == (number < m.channelCount()));
    if (!channel) return;
    switch (which % 16) {
    case 0:
        zolChannel_stop(channel);
        require(!zolChannel_playing(channel) && !zolChannel_paused(channel));
        break;
    case 1: zolChannel_pause(channel); break;
    case 2: zolChannel_resume(channel); break;
    case 3: zolChannel_setVolume(channel, value % 100); break;
    case 4: zolChannel_setPan(channel, value % 300); break;
    case 5: zolChannel_setSpeed(channel, value % 2048); break;
    case 6: zolChannel_setFrequency(channel, value % 400000); break;
    case 7: zolChannel_setLoop(channel, value & 1); break;
    case 8: zolChannel_setPosition(channel, value); break;
    case 9: {
        // A position inside the channel's length, where a seek lands.
        const unsigned int length = zolChannel_length(channel);
        zolChannel_setPosition(channel, length ? value % length : 0);
        break;
    }
    case 10: zolChannel_setFadeout(channel, value % 1000); break;
    case 11: zolChannel_setFadein(channel, 0); break;
    case 12: zolChannel_getPosition(channel); break;
    case 13: zolChannel_getFrequency(channel); zolChannel_getSpeed(channel); break;
    case 14: zolChannel_fadeTo(channel, value % 80, (value >> 8) % 300); break;
    default: zolChannel_stopAfter(channel, (value >> 8) % 300); break;
    }
    require(zolChannel_getVolume(channel) <= 64);
    require(zolChannel_getPan(channel) <= 255);
    require(!(zolChannel_playing(channel) && zolChannel_paused(channel)));
}

// A filter setting of extreme values: NaN, infinities, zeros, the float range's ends, values
// about the limits, or any bit pattern.
float filterValue(Program& program) {
    static const float values[] = {NAN,     INFINITY, -INFINITY, 0.0f,    -0.0f,   1e-45f,  FLT_MAX, -FLT_MAX,
                                   9.99f,   10.0f,    0.1f,      0.0999f, 20.0f,   20.01f,  1.0f,    1.0001f,
                                   0.7071f, 440.0f,   5000.0f,   21608.0f, 23519.0f, 1e30f,  0.001f,  -1.0f};
    const unsigned int choice = program.byte();
    if (choice < 200) return values[choice % (sizeof values / sizeof values[0])];
    const uint32_t bits = program.quad();
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Any 32-bit pattern as a float: NaNs, infinities, subnormals and the largest values too.
float anyFloat(Program& program) {
    const uint32_t bits = program.quad();
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

bool finite(float v) { return v - v == 0; }

// Positioned voices: a channel's place or the listener, steered with any floats. A value that
// is not finite, or outside its range, must be refused at the setter with ZOL_ERROR_BAD_VALUE;
// a music channel has no place.
void steerSpace(Machine& m, Program& program) {
    const unsigned int which = program.byte();
    const unsigned int number = program.byte() % (m.channelCount() + 2);
    const float x = anyFloat(program), y = anyFloat(program), z = anyFloat(program);
    const bool allFinite = finite(x) && finite(y) && finite(z);
    const auto expect = [](int result, bool valid) { require(result == (valid ? ZOL_OK : ZOL_ERROR_BAD_VALUE)); };
    if (which & 1) {
        zolSpeaker* s = m.speaker;
        switch ((which >> 1) % 6) {
        case 0: expect(zolSpeaker_setListenerPosition(s, x, y, z), allFinite); break;
        case 1: expect(zolSpeaker_setListenerVelocity(s, x, y, z), allFinite); break;
        case 2: expect(zolSpeaker_setListenerOrientation(s, x, y, z, z, x, y), allFinite); break;
        case 3: {
            const unsigned int model = number % 9;
            expect(zolSpeaker_setDistanceModel(s, model), model <= ZOL_DISTANCE_EXPONENT_CLAMPED);
            require(zolSpeaker_getDistanceModel(s) <= ZOL_DISTANCE_EXPONENT_CLAMPED);
            break;
        }
        case 4: expect(zolSpeaker_setDopplerFactor(s, x), finite(x) && x >= 0); break;
        default: expect(zolSpeaker_setSpeedOfSound(s, x), finite(x) && x > 0); break;
        }
        return;
    }
    zolChannel* channel = zolSpeaker_channel(m.speaker, static_cast<int>(number));
    require((channel != nullptr) == (number < m.channelCount()));
    if (!channel) return;
    if (m.isMusicChannel(number)) {
        require(zolChannel_place(channel, x, y, z) == ZOL_ERROR_UNSUPPORTED);
        require(!zolChannel_placed(channel));
        return;
    }
    switch ((which >> 1) % 8) {
    case 0: case 1: expect(zolChannel_place(channel, x, y, z), allFinite); break;
    case 2: expect(zolChannel_setVelocity(channel, x, y, z), allFinite); break;
    case 3: expect(zolChannel_setDirection(channel, x, y, z), allFinite); break;
    case 4:
        expect(zolChannel_setCone(channel, x, y, z), x >= 0 && x <= 360 && y >= 0 && y <= 360 && z >= 0 && z <= 1);
        break;
    case 5: expect(zolChannel_setDistances(channel, x, y, z), allFinite && x >= 0 && y >= 0 && z >= 0); break;
    case 6: require(zolChannel_unplace(channel) == ZOL_OK && !zolChannel_placed(channel)); break;
    default: {
        const unsigned int law = which >> 4;
        expect(zolChannel_setPanLaw(channel, law), law <= ZOL_PAN_CONSTANT_POWER);
        require(zolChannel_getPanLaw(channel) <= ZOL_PAN_CONSTANT_POWER);
        break;
    }
    }
}

// Sets, changes or ends a channel's filter, the number sometimes past the pools; a NaN or an
// infinity that the type reads is refused at the setter.
void filterChannel(Machine& m, Program& program) {
    const unsigned int number = program.byte() % (m.channelCount() + 2);
    zolFilter filter;
    filter.type = static_cast<int>(program.byte() % 7) - 1;
    filter.frequency = filterValue(program);
    filter.q = filterValue(program);
    filter.gain = filterValue(program);
    filter.gainHF = filterValue(program);
    zolChannel* channel = zolSpeaker_channel(m.speaker, static_cast<int>(number));
    if (!channel) return;
    const int result = zolChannel_setFilter(channel, &filter);
    if (number < m.musicCount) {
        require(result == ZOL_ERROR_UNSUPPORTED);
        return;
    }
    require(result == ZOL_OK || result == ZOL_ERROR_BAD_VALUE);
    const bool efx = filter.type == ZOL_FILTER_EFX_LOWPASS;
    const bool readsInfinite = !std::isfinite(filter.gain) || (efx && !std::isfinite(filter.gainHF)) ||
                               (!efx && (!std::isfinite(filter.frequency) || !std::isfinite(filter.q)));
    if (filter.type == ZOL_FILTER_NONE) require(result == ZOL_OK);
    else if (filter.type < 0 || filter.type > ZOL_FILTER_EFX_LOWPASS || readsInfinite) require(result == ZOL_ERROR_BAD_VALUE);
}

void groupCommand(Machine& m, Program& program) {
    const unsigned int which = program.byte();
    const unsigned int value = program.byte();
    switch (which % 14) {
    case 0:
        if (value & 1) zolSpeaker_stopSoundsWithRamp(m.speaker, value >> 1);
        else zolSpeaker_stopSounds(m.speaker);
        require(zolSpeaker_playingChannelSounds(m.speaker) == 0);
        break;
    case 1: zolSpeaker_pauseSounds(m.speaker); break;
    case 2: zolSpeaker_unpauseSounds(m.speaker); break;
    case 3:
        zolSpeaker_stopMusics(m.speaker);
        require(zolSpeaker_playingChannelMusics(m.speaker) == 0);
        break;
    case 4: zolSpeaker_pauseMusics(m.speaker); break;
    case 5: zolSpeaker_unpauseMusics(m.speaker); break;
    case 6:
        zolSpeaker_setVolumeSounds(m.speaker, value);
        require(zolSpeaker_getVolumeSounds(m.speaker) == std::min(value, 64u) || !m.open);
        break;
    case 7:
        zolSpeaker_setVolumeMusics(m.speaker, value);
        require(zolSpeaker_getVolumeMusics(m.speaker) == std::min(value, 64u) || !m.open);
        break;
    case 8:
        zolSpeaker_suspend(m.speaker);
        m.suspended = m.open;
        break;
    case 9:
        zolSpeaker_resume(m.speaker);
        m.suspended = false;
        break;
    case 10: zolSpeaker_fadeSounds(m.speaker, value % 80, value * 2); break;
    case 11: zolSpeaker_fadeMusics(m.speaker, value % 80, value * 2); break;
    case 12:
        // Few audible voices, so that voices keep joining and leaving them.
        zolSpeaker_setAudibleVoices(m.speaker, value % 5);
        require(zolSpeaker_getAudibleVoices(m.speaker) == value % 5);
        break;
    default:
        zolSpeaker_setQuality(m.speaker, value % 4);
        require(zolSpeaker_getQuality(m.speaker) == value % 4);
        break;
    }
}

// A float for the bus setters: now and then one that is not a number, infinite, denormal or
// huge, else any bit pattern, or a plain value in the setters' ranges.
float pickFloat(Program& program) {
    static const float extremes[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(), -0.0f, 0.0f,
                                     std::numeric_limits<float>::denorm_min(), 1e-30f, 0.001f, 0.1f, 0.95f, 1.0f,
                                     4.0f, 30.0f, 1e30f, std::numeric_limits<float>::max(), -1.0f};
    const unsigned int choice = program.byte();
    if (choice < 16) return extremes[choice];
    if (choice < 64) {
        const uint32_t bits = program.quad();
        float value;
        memcpy(&value, &bits, sizeof value);
        return value;
    }
    return static_cast<float>(program.word()) / 65535.0f * (choice & 1 ? 1.0f : 4.0f);
}

// The bus count for the next open (refused while open), the buses' settings and the sends,
// with extreme values, and the limiter. Values that are not finite are always refused.
void steerBuses(Machine& m, Program& program) {
    const unsigned int which = program.byte();
    const unsigned int bus = program.byte() % (ZOL_BUS_LIMIT + 2);
    const unsigned int key = program.byte() % (ZOL_BUS_LIMIT + 2);
    const float a = pickFloat(program), b = pickFloat(program), c = pickFloat(program);
    const bool finite[3] = {std::isfinite(a), std::isfinite(b), std::isfinite(c)};
    // How many of a, b and c the setter takes.
    unsigned int takes = 0;
    int result = ZOL_OK;
    switch (which % 9) {
    case 0:
        result = zolSpeaker_setBuses(m.speaker, bus);
        require(result == (m.open ? ZOL_ERROR_ALREADY_OPEN : bus > ZOL_BUS_LIMIT ? ZOL_ERROR_BAD_VALUE : ZOL_OK));
        return;
    case 1:
        result = zolSpeaker_setBusGain(m.speaker, bus, a);
        takes = 1;
        break;
    case 2:
        result = zolSpeaker_setBusEcho(m.speaker, bus, a, b, c);
        takes = 3;
        break;
    case 3:
        result = zolSpeaker_setBusReverb(m.speaker, bus, a, b);
        takes = 2;
        break;
    case 4: result = zolSpeaker_setBusPlain(m.speaker, bus); break;
    case 5:
        result = zolSpeaker_setBusDucking(m.speaker, bus, key, a, b, c);
        takes = 3;
        break;
    case 7: {
        // Types 0..4 and one past them; the cookbook's take a, b, c, EFX's a and b.
        const int type = static_cast<int>((which >> 4) % 6);
        const zolFilter filter = type == ZOL_FILTER_EFX_LOWPASS ? zolFilter{type, 0.0f, 0.0f, a, b}
                                                                : zolFilter{type, a, b, c, 0.0f};
        result = zolSpeaker_setBusFilter(m.speaker, bus, &filter);
        takes = type == ZOL_FILTER_NONE ? 0 : type == ZOL_FILTER_EFX_LOWPASS ? 2 : 3;
        if (m.open && type > ZOL_FILTER_EFX_LOWPASS) require(result == ZOL_ERROR_BAD_VALUE);
        break;
    }
    case 6:
        zolSpeaker_setLimiter(m.speaker, (which >> 4) & 1);
        require(zolSpeaker_getLimiter(m.speaker) == (((which >> 4) & 1) != 0));
        return;
    default: {
        zolChannel* channel = zolSpeaker_channel(m.speaker, static_cast<int>(key % (m.channelCount() + 1)));
        if (!channel) return;
        result = zolChannel_send(channel, bus, a, (which >> 4) & 1);
        require(result == ZOL_OK || result == ZOL_ERROR_BAD_VALUE);
        if (!finite[0] || bus > ZOL_BUS_LIMIT) require(result == ZOL_ERROR_BAD_VALUE);
        if (result == ZOL_OK) require(zolChannel_sendBus(channel) == bus && zolChannel_sendLevel(channel) <= 1.0f);
        return;
    }
    }
    if (!m.open) {
        require(result == ZOL_ERROR_NOT_OPEN);
        return;
    }
    require(result == ZOL_OK || result == ZOL_ERROR_BAD_VALUE);
    bool allFinite = true;
    for (unsigned int i = 0; i < takes; ++i) allFinite = allFinite && finite[i];
    if (bus == 0 || bus > zolSpeaker_getBuses(m.speaker) || !allFinite) require(result == ZOL_ERROR_BAD_VALUE);
}

// Mixes one block; the size is a multiple of 8 up to 8 KB, or now and then a count the driver
// must refuse without touching the buffer.
void render(Machine& m, Program& program) {
    const unsigned int choice = program.word();
    const int bytes = (choice & 0x8000) ? static_cast<int>(choice % 64) - 8 : static_cast<int>(choice % 1025) * 8;
    if (m.rendered > renderBudget) return;
    m.rendered += static_cast<size_t>(std::max(bytes, 0));
    const unsigned char fill = 0xA5;
    m.block.assign(static_cast<size_t>(std::max(bytes, 0)) + 1, fill);
    const int result = zolRenderDriver_render(m.driver, m.block.data(), bytes);
    require(m.block.back() == fill);
    if (!m.open) {
        require(result == ZOL_ERROR_NOT_OPEN);
    } else if (bytes < 0 || bytes % 8 != 0) {
        require(result == ZOL_ERROR_INVALID);
        require(std::all_of(m.block.begin(), m.block.end(), [&](unsigned char b) { return b == fill; }));
    } else {
        require(result == (m.suspended ? 1 : ZOL_OK));
    }
}

void query(Machine& m, Program& program) {
    const unsigned int slot = program.byte();
    const unsigned int sounds = zolSpeaker_playingChannelSounds(m.speaker);
    const unsigned int musics = zolSpeaker_playingChannelMusics(m.speaker);
    require(sounds <= m.soundCount && musics <= m.musicCount);
    // Its channels, and at most one fading-out voice per channel.
    require(zolSpeaker_playingSoundInstance(m.speaker, m.sounds[slot % soundSlots]) <= sounds + m.soundCount);
    require(zolSpeaker_playingMusicInstance(m.speaker, m.musics[slot % musicSlots]) <= musics);
}

// Every ended playback is reported with a reason and a channel of the pools.
void drainEvents(Machine& m, Program&) {
    zolEvent event;
    while (zolSpeaker_nextEvent(m.speaker, &event)) {
        require(event.reason >= ZOL_EVENT_REACHED_END && event.reason <= ZOL_EVENT_FADED);
        require(event.channel >= 0 && static_cast<unsigned int>(event.channel) < m.channelCount());
    }
}

using Instruction = void (*)(Machine&, Program&);
const Instruction instructions[] = {
    openSpeaker, setBufferLength, loadSound, unloadSound, loadMusic,    unloadMusic, setSound,
    setMusic,    playSound,       playMusic, steerChannel, steerSpace,   groupCommand, render,
    render,      query,           drainEvents, steerBuses, steerBuses, filterChannel,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Program program(data, size);
    Machine machine;
    openSpeaker(machine, program);
    while (!program.done()) instructions[program.byte() % (sizeof instructions / sizeof instructions[0])](machine, program);
    // Closing and opening again must work after whatever the program did.
    closeSpeaker(machine);
    Program reopen(data, size);
    openSpeaker(machine, reopen);
    return 0;
}

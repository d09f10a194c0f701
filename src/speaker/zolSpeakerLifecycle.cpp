#include "speaker/zolStreamFeeder.hpp"
#include "zolSpeaker.hpp"

#include <new>

#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolEventQueue.hpp"
#include "speaker/zolMixer.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "channel/zolModReplay.hpp"
#include "zolMusicChannel.hpp"
#include "zolSoundChannel.hpp"
#include "zolUtility.hpp"
#include "zolWinMM.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

zolSpeaker::zolSpeaker()
    : driver(nullptr), opened(false), musicChannelCount(0), musicChannels(nullptr), activeMusicChannels(nullptr),
      soundChannelCount(0), soundChannels(nullptr), activeSoundChannels(nullptr), stepTable(), noteIndexTable(),
      volumeMusicsLevel(0), volumeSoundsLevel(0), outputRate(0), outputStereo(0), output16Bit(0), bufferLengthMs(180),
      state(new (std::nothrow) zolSpeakerState(*this)) {
    if ((zolUtility::getPlatform() & 0x2004) == 0x2004) bufferLengthMs = 360;
}

zolSpeaker::~zolSpeaker() {
    close();
    delete state;
}

zolSpeakerState::zolSpeakerState(zolSpeaker& owner) : speaker(owner), events(new (std::nothrow) zolEventQueue()) {}

zolSpeakerState::~zolSpeakerState() { delete events; }

int zolSpeaker::bufferLength(int ms) {
    if (opened) return ZOL_ERROR_ALREADY_OPEN;
    if (ms < 0) return ZOL_ERROR_NEGATIVE_LENGTH;
    bufferLengthMs = ms;
    return ZOL_OK;
}

int zolSpeaker::bufferLength() const { return bufferLengthMs; }

int zolSpeaker::bufferLengthInForce() const {
    const zolWinMM* device = opened ? dynamic_cast<const zolWinMM*>(driver) : nullptr;
    return device ? static_cast<int>(device->bufferLength()) : bufferLengthMs;
}

int zolSpeaker::open(unsigned int rate, unsigned int bits, bool stereo, unsigned int musicChannels,
                     unsigned int soundChannels) {
    if (opened) return ZOL_ERROR_ALREADY_OPEN;
    if (!state) return ZOL_ERROR_NO_MEMORY;
    // What a failed earlier attempt left behind goes before a new driver is made.
    close();
    zolWinMM* created = new (std::nothrow) zolWinMM();
    if (!created) return ZOL_ERROR_NO_DRIVER;
    driver = created;
    state->ownsDriver = true;
    return state->openOn(rate, bits, stereo, musicChannels, soundChannels);
}

int zolSpeaker::open(zolDriver* hostDriver, unsigned int rate, unsigned int bits, bool stereo,
                     unsigned int musicChannels, unsigned int soundChannels) {
    if (opened) return ZOL_ERROR_ALREADY_OPEN;
    if (!state) return ZOL_ERROR_NO_MEMORY;
    close();
    if (!hostDriver) return ZOL_ERROR_NO_DRIVER;
    driver = hostDriver;
    state->ownsDriver = false;
    return state->openOn(rate, bits, stereo, musicChannels, soundChannels);
}

int zolSpeakerState::openOn(unsigned int rate, unsigned int bits, bool stereo, unsigned int musicCount,
                            unsigned int soundCount) {
    zolSpeaker& s = speaker;
    // Past the limit the pools' sizes would outgrow the counts they are made with.
    if (musicCount > zolSpeaker::poolChannelLimit || soundCount > zolSpeaker::poolChannelLimit)
        return ZOL_ERROR_NO_MEMORY;
    AudioSpec spec;
    spec.rate = rate;
    spec.format = bits == 8 ? (ZOL_FORMAT_8BIT | ZOL_FORMAT_UNSIGNED) : (ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED);
    spec.channels = stereo ? 2 : 1;
    const unsigned int bufferFrames = rate * static_cast<unsigned int>(s.bufferLengthMs) / 1000;
    const int result = s.driver->open(&spec, bufferFrames, &zolSpeaker::audioCallback, &s);
    if (result != ZOL_OK) return result;

    // The driver is open and suspended: no mixing sees the speaker half built.
    s.outputRate = rate;
    s.output16Bit = (spec.format & ZOL_FORMAT_16BIT) ? 1 : 0;
    s.outputStereo = spec.channels - 1;
    s.createTables(rate);

    s.musicChannels = new (std::nothrow) zolMusicChannel[musicCount];
    s.activeMusicChannels = new (std::nothrow) zolMusicChannel*[musicCount];
    musicEndPending = new (std::nothrow) unsigned long long[(musicCount + 63) / 64]();
    musicReplays = new (std::nothrow) zolModReplay[musicCount];
    s.musicChannelCount = s.musicChannels ? musicCount : 0;
    if (!s.musicChannels || !s.activeMusicChannels || !musicEndPending || !musicReplays) return failPools();
    s.volumeMusicsLevel.store(64, relaxed);
    for (unsigned int i = 0; i < musicCount; ++i) {
        s.musicChannels[i].mixLock = s.driver;
        s.musicChannels[i].groupVolume = &s.volumeMusicsLevel;
        s.musicChannels[i].replay = &musicReplays[i];
        s.musicChannels[i].groupFading = &musicsFade.running;
        s.musicChannels[i].outputRate = rate;
    }

    // Each sound channel has a hidden twin behind the pool for the fade-out of a playback
    // that leaves it at once (stolen, or stopped with a ramp).
    const unsigned int voices = 2 * soundCount;
    s.soundChannels = new (std::nothrow) zolSoundChannel[voices];
    s.activeSoundChannels = new (std::nothrow) zolSoundChannel*[voices];
    soundWatched = new (std::nothrow) unsigned long long[(voices + 63) / 64]();
    soundWatchedWords = new (std::nothrow) unsigned long long[((voices + 63) / 64 + 63) / 64]();
    soundEndPending = new (std::nothrow) unsigned long long[(soundCount + 63) / 64]();
    filterSlots = new (std::nothrow) zolFilterSlot[voices]();
    s.soundChannelCount = s.soundChannels ? soundCount : 0;
    soundTailsStarted.store(false, relaxed);
    if (!s.soundChannels || !s.activeSoundChannels || !soundWatched || !soundWatchedWords || !soundEndPending ||
        !filterSlots)
        return failPools();
    s.volumeSoundsLevel.store(64, relaxed);
    for (unsigned int i = 0; i < voices; ++i) {
        s.soundChannels[i].mixLock = s.driver;
        s.soundChannels[i].groupVolume = &s.volumeSoundsLevel;
        s.soundChannels[i].groupFading = &soundsFade.running;
        s.soundChannels[i].outputRate = rate;
        s.soundChannels[i].virtualVoices = &virtualVoices;
        s.soundChannels[i].voiceIndex = i;
        s.soundChannels[i].filterSlot = &filterSlots[i];
    }

    // Room for every channel to end a few times between two drains of the host.
    if (!events || !events->allocate(4 * (musicCount + soundCount) + 64)) return failPools();
    mixSums = new (std::nothrow) int[2 * zolMixSpanFrames]();
    wideSums = new (std::nothrow) int64_t[2 * zolMixSpanFrames];
    spanEnds = new (std::nothrow) zolMixSpanEnd[voices];
    if (!mixSums || !wideSums || !spanEnds || !virtualVoices.allocate(voices, rate)) return failPools();
    spaceInUse.store(false, relaxed);
    voiceSpaces = new (std::nothrow) zolVoiceSpace[voices];
    spaceGlides = new (std::nothrow) zolSpaceGlide[voices];
    spaceSums = new (std::nothrow) int32_t[zolMixSubBlockFrames]();
    if (!voiceSpaces || !spaceGlides || !spaceSums) return failPools();
    for (unsigned int i = 0; i < voices; ++i) {
        voiceSpaces[i].inUse = &spaceInUse;
        s.soundChannels[i].space = &voiceSpaces[i];
    }
    if (!buses.allocate(busCount.load(relaxed), rate) || !limiter.allocate(rate)) return failPools();
    limiterInUse = false;
    pacedDriver = dynamic_cast<zolWinMM*>(s.driver);
    deviceMovesSeen = s.driver->deviceMoves();
    silentFrames = 0;
    armIdleSuspend();

    s.driver->resume();
    s.opened = true;
    return ZOL_OK;
}

int zolSpeaker::close() {
    if (opened) {
        driver->close();
        opened = false;
    }
    // A speaker without its state never opened.
    if (!state) return ZOL_OK;
    state->releaseDriver();
    delete[] musicChannels;
    musicChannels = nullptr;
    delete[] activeMusicChannels;
    activeMusicChannels = nullptr;
    musicChannelCount = 0;
    delete[] soundChannels;
    soundChannels = nullptr;
    delete[] activeSoundChannels;
    activeSoundChannels = nullptr;
    soundChannelCount = 0;
    state->releasePools();
    return ZOL_OK;
}

void zolSpeakerState::releasePools() {
    delete feeder.exchange(nullptr);
    delete[] musicReplays;
    musicReplays = nullptr;
    delete[] soundWatched;
    soundWatched = nullptr;
    delete[] soundWatchedWords;
    soundWatchedWords = nullptr;
    delete[] soundEndPending;
    soundEndPending = nullptr;
    delete[] filterSlots;
    filterSlots = nullptr;
    delete[] musicEndPending;
    musicEndPending = nullptr;
    if (events) events->release();
    delete[] mixSums;
    mixSums = nullptr;
    delete[] wideSums;
    wideSums = nullptr;
    delete[] spanEnds;
    spanEnds = nullptr;
    idleAfterFrames.store(0, relaxed);
    pacedDriver = nullptr;
    virtualVoices.release();
    delete[] voiceSpaces;
    voiceSpaces = nullptr;
    delete[] spaceGlides;
    spaceGlides = nullptr;
    delete[] spaceSums;
    spaceSums = nullptr;
    buses.release();
    limiter.release();
}

int zolSpeakerState::failPools() {
    // The driver is open and suspended here; close it so that its thread and device
    // do not run on for a speaker that is not open.
    speaker.driver->close();
    return ZOL_ERROR_NO_MEMORY;
}

void zolSpeakerState::releaseDriver() {
    if (!speaker.driver) return;
    if (ownsDriver) delete speaker.driver;
    speaker.driver = nullptr;
    ownsDriver = false;
}

zolChannel* zolSpeaker::channel(int index) {
    if (index < 0) return nullptr;
    const unsigned int number = static_cast<unsigned int>(index);
    if (number < musicChannelCount) return &musicChannels[number];
    if (number < musicChannelCount + soundChannelCount) return &soundChannels[number - musicChannelCount];
    return nullptr;
}

unsigned int zolSpeaker::maxChannelMusics() const { return musicChannelCount; }

unsigned int zolSpeaker::maxChannelSounds() const { return soundChannelCount; }

void zolSpeaker::suspend() {
    if (opened) driver->suspend();
}

void zolSpeaker::resume() {
    if (opened) driver->resume();
}

void zolSpeaker::quality(unsigned int flags) {
    // The mixer never builds the band-limited mode's tables: they exist before it can see the flag.
    if (flags & ZOL_QUALITY_SINC) zolSincTableFor(0);
    if (state) state->qualityFlags.store(flags & (ZOL_QUALITY_BEST | ZOL_QUALITY_SINC), relaxed);
}

unsigned int zolSpeaker::quality() const { return state ? state->qualityFlags.load(relaxed) : 0; }

void zolSpeaker::audibleVoices(unsigned int n) {
    if (state) state->audibleLimit.store(n, relaxed);
}

unsigned int zolSpeaker::audibleVoices() const { return state ? state->audibleLimit.load(relaxed) : 0; }

void zolSpeaker::audioCallback(void* user, unsigned char* buffer, int byteCount) {
    if (!user) return;
    static_cast<zolSpeaker*>(user)->updateModSFX(buffer, byteCount);
}

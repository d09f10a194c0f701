#include "zolSpeaker.hpp"

#include <new>

#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolEventQueue.hpp"
#include "speaker/zolMixer.hpp"
#include "channel/zolModReplay.hpp"
#include "zolMusicChannel.hpp"
#include "zolSoundChannel.hpp"
#include "zolUtility.hpp"
#include "zolWinMM.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

zolSpeaker::zolSpeaker()
    : stepTable(), replayStepTable(), noteIndexTable(), driver(nullptr), ownsDriver(false), opened(false), musicChannelCount(0),
      musicChannels(nullptr), activeMusicChannels(nullptr), musicReplays(nullptr), soundChannelCount(0), soundTailsStarted(false), soundChannels(nullptr),
      activeSoundChannels(nullptr), soundStarted(nullptr), musicStarted(nullptr), events(nullptr), mixSums(nullptr),
      lastPlaybackId(0), volumeMusicsLevel(0), volumeSoundsLevel(0), qualityFlags(0), soundsRamp(), musicsRamp(),
      soundsRamping(false), musicsRamping(false), outputRate(0), outputStereo(0),
      output16Bit(0), bufferLengthMs(180) {
    if ((zolUtility::getPlatform() & 0x2004) == 0x2004) bufferLengthMs = 360;
}

zolSpeaker::~zolSpeaker() { close(); }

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
    // What a failed earlier attempt left behind goes before a new driver is made.
    close();
    zolWinMM* created = new (std::nothrow) zolWinMM();
    if (!created) return ZOL_ERROR_NO_DRIVER;
    driver = created;
    ownsDriver = true;
    return openOn(rate, bits, stereo, musicChannels, soundChannels);
}

int zolSpeaker::open(zolDriver* hostDriver, unsigned int rate, unsigned int bits, bool stereo,
                     unsigned int musicChannels, unsigned int soundChannels) {
    if (opened) return ZOL_ERROR_ALREADY_OPEN;
    close();
    if (!hostDriver) return ZOL_ERROR_NO_DRIVER;
    driver = hostDriver;
    ownsDriver = false;
    return openOn(rate, bits, stereo, musicChannels, soundChannels);
}

int zolSpeaker::openOn(unsigned int rate, unsigned int bits, bool stereo, unsigned int musicCount,
                       unsigned int soundCount) {
    AudioSpec spec;
    spec.rate = rate;
    spec.format = bits == 8 ? (ZOL_FORMAT_8BIT | ZOL_FORMAT_UNSIGNED) : (ZOL_FORMAT_16BIT | ZOL_FORMAT_SIGNED);
    spec.channels = stereo ? 2 : 1;
    const unsigned int bufferFrames = rate * static_cast<unsigned int>(bufferLengthMs) / 1000;
    const int result = driver->open(&spec, bufferFrames, &zolSpeaker::audioCallback, this);
    if (result != ZOL_OK) return result;

    // The driver is open and suspended: no mixing sees the speaker half built.
    outputRate = rate;
    output16Bit = (spec.format & ZOL_FORMAT_16BIT) ? 1 : 0;
    outputStereo = spec.channels - 1;
    createTables(rate);

    musicChannels = new (std::nothrow) zolMusicChannel[musicCount];
    activeMusicChannels = new (std::nothrow) zolMusicChannel*[musicCount];
    musicStarted = new (std::nothrow) unsigned long long[(musicCount + 63) / 64]();
    musicReplays = new (std::nothrow) zolModReplay[musicCount];
    musicChannelCount = musicChannels ? musicCount : 0;
    if (!musicChannels || !activeMusicChannels || !musicStarted || !musicReplays) return failPools();
    volumeMusicsLevel.store(64, relaxed);
    for (unsigned int i = 0; i < musicCount; ++i) {
        musicChannels[i].mixLock = driver;
        musicChannels[i].groupVolume = &volumeMusicsLevel;
        musicChannels[i].replay = &musicReplays[i];
        musicChannels[i].groupFading = &musicsRamping;
        musicChannels[i].outputRate = rate;
    }

    // Each sound channel has a hidden twin behind the pool for the fade-out of a playback
    // that leaves it at once (stolen, or stopped with a ramp).
    const unsigned int voices = 2 * soundCount;
    soundChannels = new (std::nothrow) zolSoundChannel[voices];
    activeSoundChannels = new (std::nothrow) zolSoundChannel*[voices];
    soundStarted = new (std::nothrow) unsigned long long[(voices + 63) / 64]();
    soundChannelCount = soundChannels ? soundCount : 0;
    soundTailsStarted.store(false, relaxed);
    if (!soundChannels || !activeSoundChannels || !soundStarted) return failPools();
    volumeSoundsLevel.store(64, relaxed);
    for (unsigned int i = 0; i < voices; ++i) {
        soundChannels[i].mixLock = driver;
        soundChannels[i].groupVolume = &volumeSoundsLevel;
        soundChannels[i].groupFading = &soundsRamping;
        soundChannels[i].outputRate = rate;
    }

    // Room for every channel to end a few times between two drains of the host.
    events = new (std::nothrow) zolEventQueue();
    if (!events || !events->allocate(4 * (musicCount + soundCount) + 64)) return failPools();
    mixSums = new (std::nothrow) int[2 * zolMixSubBlockFrames]();
    if (!mixSums) return failPools();

    driver->resume();
    opened = true;
    return ZOL_OK;
}

int zolSpeaker::close() {
    if (opened) {
        driver->close();
        opened = false;
    }
    releaseDriver();
    delete[] musicChannels;
    musicChannels = nullptr;
    delete[] activeMusicChannels;
    activeMusicChannels = nullptr;
    delete[] musicReplays;
    musicReplays = nullptr;
    musicChannelCount = 0;
    delete[] soundChannels;
    soundChannels = nullptr;
    delete[] activeSoundChannels;
    activeSoundChannels = nullptr;
    delete[] soundStarted;
    soundStarted = nullptr;
    soundChannelCount = 0;
    delete[] musicStarted;
    musicStarted = nullptr;
    delete events;
    events = nullptr;
    delete[] mixSums;
    mixSums = nullptr;
    return ZOL_OK;
}

int zolSpeaker::failPools() {
    // The driver is open and suspended here; close it so that its thread and device
    // do not run on for a speaker that is not open.
    driver->close();
    return ZOL_ERROR_NO_MEMORY;
}

void zolSpeaker::releaseDriver() {
    if (!driver) return;
    if (ownsDriver) delete driver;
    driver = nullptr;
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

void zolSpeaker::volumeSounds(unsigned int v) {
    if (!opened) return applySoundsLevel(v);
    // Under the lock, so that no step of a fade the mixer runs overwrites the new gains.
    driver->enterCriticalSection();
    soundsRamping.store(false, relaxed);
    applySoundsLevel(v);
    driver->leaveCriticalSection();
}

unsigned int zolSpeaker::volumeSounds() const { return volumeSoundsLevel.load(relaxed); }

void zolSpeaker::quality(unsigned int flags) {
    // The mixer never builds the band-limited mode's tables: they exist before it can see the flag.
    if (flags & ZOL_QUALITY_SINC) zolSincTableFor(0);
    qualityFlags.store(flags & (ZOL_QUALITY_BEST | ZOL_QUALITY_SINC), relaxed);
}

unsigned int zolSpeaker::quality() const { return qualityFlags.load(relaxed); }

void zolSpeaker::volumeMusics(unsigned int v) {
    if (!opened) return applyMusicsLevel(v);
    driver->enterCriticalSection();
    musicsRamping.store(false, relaxed);
    applyMusicsLevel(v);
    driver->leaveCriticalSection();
}

unsigned int zolSpeaker::volumeMusics() const { return volumeMusicsLevel.load(relaxed); }

void zolSpeaker::audioCallback(void* user, unsigned char* buffer, int byteCount) {
    if (!user) return;
    static_cast<zolSpeaker*>(user)->updateModSFX(buffer, byteCount);
}

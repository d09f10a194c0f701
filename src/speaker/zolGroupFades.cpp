// The group volumes' timed fades and the level they set; the mixer runs the fades.
#include "zolSpeaker.hpp"

#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolRampSteps.hpp"
#include "zolMusicChannel.hpp"
#include "zolSoundChannel.hpp"

namespace {
constexpr std::memory_order relaxed = std::memory_order_relaxed;
}

void zolSpeaker::applySoundsLevel(unsigned int v) {
    zolSetGroupVolume(volumeSoundsLevel, v, soundChannels, soundVoiceCount(),
                      [](zolSoundChannel& c, unsigned int group) { c.applyVolume(c.volumeLevel.load(relaxed), group); });
}

void zolSpeaker::applyMusicsLevel(unsigned int v) {
    zolSetGroupVolume(volumeMusicsLevel, v, musicChannels, musicChannelCount,
                      [](zolMusicChannel& c, unsigned int group) { c.applyVolume(c.volumeLevel.load(relaxed), group); });
}

void zolSpeaker::startGroupRamp(zolVolumeRamp& ramp, std::atomic<bool>& ramping,
                                void (zolSpeaker::*apply)(unsigned int), unsigned int level, unsigned int v,
                                unsigned int ms) {
    if (v > 64) v = 64;
    const unsigned int frames = zolRampFrames(ms, outputRate);
    driver->enterCriticalSection();
    if (frames == 0) {
        ramping.store(false, relaxed);
        (this->*apply)(v);
    } else {
        ramp = zolVolumeRamp{level, v, frames, 0, 0, 0};
        ramping.store(true, relaxed);
    }
    driver->leaveCriticalSection();
}

void zolSpeaker::fadeSounds(unsigned int v, unsigned int ms) {
    if (opened)
        startGroupRamp(soundsRamp, soundsRamping, &zolSpeaker::applySoundsLevel, volumeSoundsLevel.load(relaxed), v, ms);
}

void zolSpeaker::fadeMusics(unsigned int v, unsigned int ms) {
    if (opened)
        startGroupRamp(musicsRamp, musicsRamping, &zolSpeaker::applyMusicsLevel, volumeMusicsLevel.load(relaxed), v, ms);
}

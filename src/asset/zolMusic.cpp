#include "zolMusic.hpp"

#include <stdlib.h>

#include "asset/zolModHeader.hpp"
#include "asset/zolTrackerModule.hpp"
#include "channel/zolModReplay.hpp"
#include "channel/zolModSong.hpp"
#include "util/zolPlaybackRate.hpp"

zolMusic::zolMusic()
    : moduleData(nullptr), volumeLevel(64), looping(false), panPosition(255), baseRate(44100), playFrequency(44100),
      playSpeed(128), ownsData(false), moduleSize(0), trackerModule(nullptr) {}

zolMusic::~zolMusic() { destroy(); }

void zolMusic::destroy() {
    if (ownsData && moduleData) free(moduleData);
    ownsData = false;
    moduleData = nullptr;
    moduleSize = 0;
    delete trackerModule;
    trackerModule = nullptr;
}

void zolMusic::volume(unsigned int v) { volumeLevel = v > 64 ? 64 : v; }

unsigned int zolMusic::volume() const { return volumeLevel; }

void zolMusic::pan(unsigned int p) { panPosition = p > 255 ? 255 : p; }

unsigned int zolMusic::pan() const { return panPosition; }

void zolMusic::loop(bool on) { looping = on; }

bool zolMusic::loop() const { return looping; }

void zolMusic::frequency(unsigned int hz) { zolSetFrequency(hz, baseRate, playFrequency, playSpeed); }

unsigned int zolMusic::frequency() const { return playFrequency; }

void zolMusic::speed(unsigned int s) { zolSetSpeed(s, baseRate, playFrequency, playSpeed); }

unsigned int zolMusic::speed() const { return playSpeed; }

bool zolMusic::loaded() const { return moduleData != nullptr; }

unsigned int zolMusic::tracks() const {
    if (trackerModule) return trackerModule->tracks;
    return moduleData ? zolModHeader::tracks(moduleData) : 0;
}

unsigned int zolMusic::songLength() const {
    if (trackerModule) return static_cast<unsigned int>(trackerModule->orders.size());
    return moduleData ? zolModHeader::songLength(moduleData) : 0;
}

unsigned int zolMusic::patterns() const {
    // The loader's one empty pattern, played for orders naming none stored, is not counted.
    if (trackerModule) return static_cast<unsigned int>(trackerModule->patterns.size() - 1);
    return moduleData ? zolModHeader::patterns(moduleData) : 0;
}

unsigned long long zolMusic::duration(unsigned int rate) const {
    if (!moduleData || rate == 0) return 0;
    if (trackerModule) return zolTrackerSongFrames(*trackerModule, rate);
    return zolModSong::of(moduleData, moduleSize).frames(rate);
}

unsigned int zolMusic::getNumPattern(struct_ModHeader* header) {
    return zolModHeader::patterns(reinterpret_cast<const unsigned char*>(header));
}

unsigned int zolMusic::translatePTSign(char* signature) { return zolModHeader::tracksOfSignature(signature); }

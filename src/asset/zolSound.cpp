#include "zolSound.hpp"

#include <stdlib.h>

#include "asset/zolWaveEncoding.hpp"
#include "util/zolPlaybackRate.hpp"
#include "zolConstants.h"

zolSound::zolSound()
    : sampleData(nullptr), is8Bit(true), isStereo(false), baseRate(0), frameCount(0), volumeLevel(64),
      looping(false), panPosition(128), maxPlaybacks(-1), adpcmFormat(), adpcmState(), playFrequency(1),
      playSpeed(128), ownsData(false), priorityLevel(128), fileFormat(), fileDataOffset(0), fileDataSize(0),
      fileFramesPerBlock(0), fileCoefficientPairs(0), fileEncodingTag(0), refusalText(nullptr), loopStartFrame(0),
      loopEndFrame(0), decodeLimitSeconds(ZOL_DEFAULT_MAX_DECODED_SECONDS), codecText(nullptr) {}

zolSound::~zolSound() { destroy(); }

void zolSound::destroy() {
    if (ownsData && sampleData) free(sampleData);
    sampleData = nullptr;
    ownsData = false;
    fileFormat = struct_WaveHeader();
    fileDataOffset = 0;
    fileDataSize = 0;
    fileFramesPerBlock = 0;
    fileCoefficientPairs = 0;
    fileEncodingTag = 0;
    refusalText = nullptr;
    loopStartFrame = 0;
    loopEndFrame = 0;
    codecText = nullptr;
}

void zolSound::volume(unsigned int v) { volumeLevel = v > 64 ? 64 : v; }

unsigned int zolSound::volume() const { return volumeLevel; }

void zolSound::fadeout(unsigned int) {
    if (volumeLevel > 0) volumeLevel = 1;
}

void zolSound::frequency(unsigned int hz) { zolSetFrequency(hz, baseRate, playFrequency, playSpeed); }

unsigned int zolSound::frequency() const { return playFrequency; }

void zolSound::speed(unsigned int s) { zolSetSpeed(s, baseRate, playFrequency, playSpeed); }

unsigned int zolSound::speed() const { return playSpeed; }

void zolSound::loop(bool on) { looping = on; }

bool zolSound::loop() const { return looping; }

void zolSound::loopRegion(unsigned int start, unsigned int end) {
    const bool fits = sampleData && start < end && end <= frameCount;
    loopStartFrame = fits ? start : 0;
    loopEndFrame = fits ? end : 0;
}

unsigned int zolSound::loopStart() const { return loopStartFrame; }

unsigned int zolSound::loopEnd() const { return loopEndFrame ? loopEndFrame : frameCount; }

void zolSound::pan(unsigned int p) { panPosition = p > 255 ? 255 : p; }

unsigned int zolSound::pan() const { return panPosition; }

void zolSound::maxplaybacks(int n) { maxPlaybacks = n; }

int zolSound::maxplaybacks() const { return maxPlaybacks; }

void zolSound::priority(unsigned int p) { priorityLevel = p > 255 ? 255 : p; }

unsigned int zolSound::priority() const { return priorityLevel; }

bool zolSound::loaded() const { return sampleData != nullptr; }

unsigned int zolSound::frames() const { return frameCount; }

unsigned int zolSound::rate() const { return baseRate; }

unsigned int zolSound::bits() const { return is8Bit ? 8 : 16; }

unsigned int zolSound::channels() const { return isStereo ? 2 : 1; }

unsigned int zolSound::formatTag() const { return fileFormat.wFormatTag; }

unsigned int zolSound::fileBits() const { return fileFormat.wBitsPerSample; }

unsigned int zolSound::fileChannels() const { return fileFormat.nChannels; }

unsigned int zolSound::fileRate() const { return fileFormat.nSamplesPerSec; }

unsigned int zolSound::blockAlign() const { return fileFormat.nBlockAlign; }

unsigned int zolSound::framesPerBlock() const { return fileFramesPerBlock; }

unsigned long long zolSound::dataOffset() const { return fileDataOffset; }

unsigned int zolSound::dataSize() const { return fileDataSize; }

unsigned int zolSound::coefficientPairs() const { return fileCoefficientPairs; }

int zolSound::coefficient(unsigned int pair, unsigned int which) const {
    const unsigned int stored = sizeof fileFormat.aCoef / sizeof fileFormat.aCoef[0];
    if (pair >= stored || pair >= fileCoefficientPairs || which > 1) return 0;
    return fileFormat.aCoef[pair][which];
}

const char* zolSound::encodingName() const {
    return codecText ? codecText : zolFormatTagName(static_cast<uint16_t>(fileEncodingTag));
}

void zolSound::maxDecodedSeconds(unsigned int seconds) { decodeLimitSeconds = seconds; }

unsigned int zolSound::maxDecodedSeconds() const { return decodeLimitSeconds; }

const char* zolSound::refusal() const { return refusalText; }

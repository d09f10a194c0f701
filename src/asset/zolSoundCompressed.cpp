#include "asset/codec/zolWholeDecode.hpp"
#include "zolConstants.h"
#include "zolSound.hpp"

int zolSound::takeCompressed(zolCodec codec, const unsigned char* image, size_t size) {
    codecText = zolCodecName(codec);
    zolWholeDecode decoded;
    const int result = zolDecodeWhole(codec, image, size, decodeLimitSeconds, &decoded);
    fileFormat.nChannels = static_cast<uint16_t>(decoded.fileChannels);
    fileFormat.nSamplesPerSec = decoded.rate;
    refusalText = decoded.refusal;
    if (result != ZOL_OK) return result;
    sampleData = decoded.samples.data;
    ownsData = true;
    is8Bit = false;
    isStereo = decoded.channels == 2;
    frameCount = decoded.frames;
    baseRate = decoded.rate;
    playFrequency = baseRate;
    playSpeed = 128;
    // Tags beyond the decoded frames are ignored, as sampler loops beyond the data are.
    const zolLoopPoints& loop = decoded.loop;
    if (loop.present && loop.end <= frameCount)
        loopRegion(static_cast<unsigned int>(loop.start), static_cast<unsigned int>(loop.end));
    return ZOL_OK;
}

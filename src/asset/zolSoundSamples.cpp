#include "zolSound.hpp"

#include <stdlib.h>

#include "zolConstants.h"

int zolSound::takeSamples(struct_WaveHeader* format, unsigned char* body, unsigned int size, bool owned) {
    baseRate = format->nSamplesPerSec;
    if (format->wBitsPerSample == 4) {
        unsigned char* decoded = body;
        unsigned int decodedBytes = size;
        const bool accepted = format->wFormatTag == 2 && init_MSADPCM(format) == 0 &&
                              decode_MSADPCM(&decoded, &decodedBytes, owned) == 0;
        if (!accepted) {
            // A failed decode frees nothing, so the owned source is still ours to free.
            if (owned) free(body);
            return ZOL_ERROR_UNSUPPORTED;
        }
        sampleData = decoded;
        ownsData = true;
        is8Bit = false;
        frameCount = decodedBytes / 2;
    } else {
        sampleData = body;
        ownsData = owned;
        is8Bit = format->wBitsPerSample == 8;
        frameCount = is8Bit ? size : size / 2;
    }
    isStereo = format->nChannels == 2;
    if (isStereo) frameCount /= 2;
    playFrequency = baseRate;
    playSpeed = 128;
    return ZOL_OK;
}

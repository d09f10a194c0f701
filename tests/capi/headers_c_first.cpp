// The C header first, then the classes: the handles must be the classes themselves.
#include "zol.h"
#include "zol.hpp"

unsigned int zolCapiCFirst(zolSpeaker* speaker) {
    zolChannel* channel = zolSpeaker_channel(speaker, 0);
    return channel ? channel->volume() : speaker->maxChannelSounds();
}

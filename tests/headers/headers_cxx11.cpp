#include "zol.hpp"

// Uses a little of each class so that templates and inline members are instantiated.
unsigned int zolHeadersCxx11(zolSpeaker& speaker, zolSound& sound, zolMusic& music) {
    zolChannel* channel = speaker.channel(0);
    return (channel ? channel->volume() : 0u) + sound.volume() + music.volume() + zolUtility::btol16(1);
}

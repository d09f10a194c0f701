// The classes first, then the C header.
#include "zol.hpp"
#include "zol.h"

zolDriver* zolCapiCxxFirst(zolRenderDriver& renderer, zolSound& sound) {
    zolSound_setVolume(&sound, sound.volume());
    return zolRenderDriver_driver(&renderer);
}

// Loads a sound that the installed zol_add_resources() embedded into this program.
#include <stdio.h>

#include "zol.hpp"

int main() {
    zolSound sound;
    const int result = sound.load(static_cast<zolModuleHandle>(nullptr), 1, 0);
    if (result != ZOL_OK || sound.frames() != 6615) {
        fprintf(stderr, "resource_check: %s, %u frames\n", zolUtility::resultText(result), sound.frames());
        return 1;
    }
    return 0;
}

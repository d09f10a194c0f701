// C entry points of zolUtility.
#include "zol.h"

#include "zolUtility.hpp"

const char* zolUtility_resultText(int code) noexcept { return zolUtility::resultText(code); }

unsigned int zolUtility_version(void) noexcept { return zolUtility::version(); }

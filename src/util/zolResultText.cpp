#include "zolConstants.h"
#include "zolUtility.hpp"
#include "zolVersion.h"

const char* zolUtility::resultText(int code) {
    switch (code) {
    case ZOL_OK: return "success";
    case ZOL_ERROR_INVALID: return "invalid output format, or the device refused to open";
    case ZOL_ERROR_ALREADY_OPEN: return "already open";
    case ZOL_ERROR_NOT_OPEN: return "driver not open";
    case ZOL_ERROR_NO_THREAD: return "the refill thread could not be created";
    case ZOL_ERROR_NO_DRIVER: return "no output driver";
    case ZOL_ERROR_NO_MEMORY: return "out of memory, or no data given";
    case ZOL_ERROR_OUT_OF_RANGE: return "a setting not a finite number, or outside its range";
    case ZOL_ERROR_UNSUPPORTED: return "not a supported sound format or module";
    case ZOL_ERROR_NOT_FOUND: return "file or resource not found";
    case ZOL_ERROR_MALFORMED: return "file unreadable, malformed or empty";
    case ZOL_ERROR_REFUSED: return "playback refused";
    case ZOL_ERROR_NEGATIVE_LENGTH: return "negative buffer length";
    default: return "unknown result code";
    }
}

unsigned int zolUtility::version() { return ZOL_VERSION_NUMBER; }

#include "driver/zolAudioFormat.hpp"

int zolValidateSpec(const AudioSpec* spec) {
    if (!spec) return ZOL_ERROR_INVALID;
    const unsigned int format = spec->format;
    if (format == 0) return ZOL_ERROR_INVALID;
    if ((format & ZOL_FORMAT_8BIT) && (format & ZOL_FORMAT_SIGNED)) return ZOL_ERROR_INVALID;
    if ((format & ZOL_FORMAT_16BIT) && (format & ZOL_FORMAT_UNSIGNED)) return ZOL_ERROR_INVALID;
    if (spec->channels == 0 || spec->channels > 2) return ZOL_ERROR_INVALID;
    if (spec->rate == 0) return ZOL_ERROR_INVALID;
    return ZOL_OK;
}

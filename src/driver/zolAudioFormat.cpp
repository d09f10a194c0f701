#include "driver/zolAudioFormat.hpp"

const char* zolSpecRefusal(const AudioSpec* spec) {
    if (!spec) return "no format given";
    const unsigned int format = spec->format;
    if (format == 0) return "unsupported format: no sample format";
    if ((format & ZOL_FORMAT_8BIT) && (format & ZOL_FORMAT_SIGNED)) return "unsupported format: signed 8 bits";
    if ((format & ZOL_FORMAT_16BIT) && (format & ZOL_FORMAT_UNSIGNED)) return "unsupported format: unsigned 16 bits";
    if (spec->channels == 0) return "unsupported format: no channel";
    if (spec->channels > 2) return "unsupported format: more than 2 channels";
    if (spec->rate == 0) return "unsupported format: 0 Hz";
    return nullptr;
}

int zolValidateSpec(const AudioSpec* spec) { return zolSpecRefusal(spec) ? ZOL_ERROR_INVALID : ZOL_OK; }

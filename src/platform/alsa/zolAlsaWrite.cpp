#include "platform/alsa/zolAlsaWrite.hpp"

#include <errno.h>

namespace {
// A device that fails this often in a row without taking a frame is taken as gone.
const int MAX_FAULTS_IN_A_ROW = 8;
} // namespace

zolSinkResult zolAlsaWriteBlock(zolPcmPort& port, const unsigned char* data, unsigned int bytes,
                                unsigned int frameBytes) {
    zolSinkResult result = zolSinkResult::played;
    unsigned long left = bytes / frameBytes;
    int faults = 0;
    while (left > 0) {
        const long written = port.write(data, left);
        if (written > 0) {
            faults = 0;
            data += static_cast<unsigned long>(written) * frameBytes;
            left -= static_cast<unsigned long>(written);
            continue;
        }
        if (++faults > MAX_FAULTS_IN_A_ROW) return zolSinkResult::failed;
        // A device with no room that gets none within the wait is hung.
        if (written == -EAGAIN) {
            if (!port.wait()) return zolSinkResult::failed;
            continue;
        }
        if (written == 0 || written == -EINTR) continue;
        if (port.recover(static_cast<int>(written)) < 0) return zolSinkResult::failed;
        if (written == -EPIPE || written == -ESTRPIPE) result = zolSinkResult::underrun;
    }
    return result;
}

// Contract: no input makes the XM or S3M loader read outside the image (it gets a buffer of
// the input's exact size), hang or return anything but a loaded module or a code; a loaded
// module is consistent: its tracks 1..32, every order a pattern it has, every pattern
// rows x tracks cells, every sample's loop inside its frames, every note map entry a sample
// of its instrument, envelope points within 12.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "asset/zolTrackerModule.hpp"
#include "zolConstants.h"
#include "zolFuzzPlayback.hpp"

using zolFuzz::require;

namespace {
void check(const zolTrackerModule& m) {
    require(m.tracks >= 1 && m.tracks <= zolTrackerModule::maxTracks);
    require(m.orders.size() <= zolTrackerModule::maxOrders);
    for (uint16_t order : m.orders) require(order == 254 || order < m.patterns.size());
    require(m.orders.empty() || m.restartOrder < m.orders.size());
    for (const zolTrackerModule::Pattern& p : m.patterns) {
        require(p.rows >= 1 && p.rows <= zolTrackerModule::maxRows);
        require(p.cells.size() == static_cast<size_t>(p.rows) * m.tracks);
    }
    for (const zolTrackerModule::Instrument& instrument : m.instruments) {
        for (uint8_t sample : instrument.sampleOfNote) require(sample == 0 || sample < instrument.samples.size());
        require(instrument.volumeEnvelope.count <= 12 && instrument.panEnvelope.count <= 12);
        for (const zolTrackerModule::Sample& s : instrument.samples) {
            require(static_cast<size_t>(s.loopStart) + s.loopFrames <= s.frames.size());
            require(s.volume <= 64);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* image = static_cast<unsigned char*>(malloc(size ? size : 1));
    if (!image) return 0;
    memcpy(image, data, size);
    std::unique_ptr<zolTrackerModule> module;
    const int result = zolLoadTrackerModule(image, size, module);
    require(result == ZOL_OK || result == ZOL_ERROR_MALFORMED || result == ZOL_ERROR_UNSUPPORTED ||
            result == ZOL_ERROR_NO_MEMORY);
    require((result == ZOL_OK) == (module != nullptr));
    if (module) check(*module);
    free(image);
    return 0;
}

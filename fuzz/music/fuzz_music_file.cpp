// Contract: for any file content, the file loader returns one of its result codes without
// leaking, loads exactly what the memory loader loads from the same bytes, and a module it
// loads starts on a music channel whose sample pointers stay inside the loaded image.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "zolFuzzFile.hpp"
#include "zolFuzzPlayback.hpp"
#include "zolTestAccess.hpp"

using zolFuzz::require;

namespace {

struct Output {
    Output() { require(speaker.open(&driver, 8000, 16, true, 1, 0) == ZOL_OK); }
    zolRenderDriver driver;
    zolSpeaker speaker;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT_MAX) return 0;
    static zolFuzzFile file(".mod");
    zolMusic fromFile;
    const int result = file.load(fromFile, data, size);
    std::vector<uint8_t> image = zolFuzzImage(data, size);
    zolMusic fromMemory;
    require(fromMemory.load(image.data(), static_cast<unsigned int>(size), 0) == result);
    if (result != ZOL_OK) return 0;
    require(fromFile.tracks() == fromMemory.tracks() && fromFile.songLength() == fromMemory.songLength() &&
            fromFile.patterns() == fromMemory.patterns());

    static Output out;
    zolSpeaker& speaker = out.speaker;
    // A music channel plays 1 to 32 tracks; a loaded module may name more.
    if (speaker.playMusic(&fromFile, ZOL_PLAY_ANY_CHANNEL) != 0) {
        require(fromFile.tracks() > zolMusicChannel::maxTracks);
        return 0;
    }
    zolMusicChannel& channel = *zolTestAccess::musicChannel(speaker, 0);
    const unsigned char* start = zolTestAccess::moduleData(fromFile);
    const unsigned char* end = start + zolTestAccess::moduleSize(fromFile);
    for (unsigned int k = 0; k < zolMusicChannel::sampleSlots; ++k) {
        const unsigned char* sample = zolTestAccess::sampleStart(channel, k);
        require(!sample || (sample >= start && sample < end));
    }
    static unsigned char block[1024];
    for (int i = 0; i < 4; ++i) out.driver.render(block, sizeof block);
    speaker.stopMusics();
    return 0;
}

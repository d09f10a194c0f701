// Contract: for any bytes, the memory and the file loader of zolStream give the same result code
// and the same facts, read nothing outside the image and leak nothing; what loads plays, seeks
// (to a frame the input's last bytes choose), loops over a region and plays on, and both
// loaders render the same blocks. Ogg pages get their checksums rewritten first, or nearly
// every mutation would stop at the first one.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "zolFuzzFile.hpp"
#include "zolFuzzPlayback.hpp"
#include "zolOggPage.hpp"

using zolFuzz::require;

namespace {

const unsigned int outputRate = 22050;
const size_t blockBytes = 2048;

// One music channel, no sound channels.
struct Output {
    Output() { opened = speaker.open(&driver, outputRate, 16, true, 1, 0) == ZOL_OK; }
    zolRenderDriver driver;
    zolSpeaker speaker;
    bool opened;
};

// Renders blocks blocks, topping the rings up first so that they never run dry (the feeder
// thread may fill them too: the frames are the same whoever decodes them).
void render(Output& out, unsigned int blocks, std::vector<unsigned char>& rendered) {
    static unsigned char block[blockBytes];
    for (unsigned int i = 0; i < blocks; ++i) {
        out.speaker.feedStreams();
        require(out.driver.render(block, sizeof block) == 0);
        rendered.insert(rendered.end(), block, block + sizeof block);
    }
}

// Plays, seeks, loops: what the input's last eight bytes choose.
std::vector<unsigned char> play(Output& out, zolStream& stream, const uint8_t* data, size_t size) {
    std::vector<unsigned char> rendered;
    const int channel = out.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
    // A damaged file whose decoder cannot go back to its start is refused, with its reason.
    require(channel >= 0 || (channel == ZOL_ERROR_REFUSED && strcmp(out.speaker.refusal(), "") != 0));
    if (channel < 0) return rendered;
    zolChannel& c = *out.speaker.channel(channel);
    render(out, 2, rendered);
    uint32_t choice = 0;
    for (size_t i = size > 8 ? size - 8 : 0; i < size; ++i) choice = choice * 31 + data[i];
    const uint64_t length = stream.length() == zolStream::unknownLength ? 100000 : stream.length();
    c.position(static_cast<unsigned int>(length ? choice % (length + 10) : 0));
    render(out, 2, rendered);
    // A region of at least 2048 frames: a shorter one costs the feeder a seek a few frames.
    const uint64_t start = length ? (choice >> 8) % length : 0;
    stream.loopRegion(start, start + 2048 + (choice >> 16) % 4096);
    stream.loop(true);
    render(out, 4, rendered);
    c.stop();
    (void)c.position();
    render(out, 1, rendered); // the mixer sees the stop: the channel is free for the next input
    return rendered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past it is reported.
    std::vector<uint8_t> image(data, data + size);
    if (size >= 4 && memcmp(data, "OggS", 4) == 0)
        for (size_t page = 0, length; (length = zolResealOggPage(image, page)) != 0;) page += length;
    data = image.data();
    static zolFuzzFile file(".bin");
    static Output memoryOut, fileOut;
    require(memoryOut.opened && fileOut.opened);

    zolStream fromMemory, fromFile;
    const int memoryResult = fromMemory.load(size ? image.data() : reinterpret_cast<const uint8_t*>(""), size, false);
    require(memoryResult == ZOL_OK || memoryResult == ZOL_ERROR_NO_MEMORY || memoryResult == ZOL_ERROR_UNSUPPORTED ||
            memoryResult == ZOL_ERROR_MALFORMED);
    require(fromMemory.loaded() == (memoryResult == ZOL_OK));
    const int fileResult = fromFile.load(file.write(data, size));
    require(fromFile.loaded() == (fileResult == ZOL_OK));
    // The WAVE file loader takes fmt fields past the file's end as zero where the memory loader
    // refuses them (as the sound loaders do): only a compressed file must load alike from both
    // (the codec targets hold both loaders of sounds to the same codes for any compressed bytes).
    const bool compressed = (memoryResult == ZOL_OK && strcmp(fromMemory.codec(), "WAVE") != 0) ||
                            (fileResult == ZOL_OK && strcmp(fromFile.codec(), "WAVE") != 0);
    if (compressed) require(fileResult == memoryResult);
    if (memoryResult != ZOL_OK || fileResult != ZOL_OK) return 0;
    require(fromFile.length() == fromMemory.length() && fromFile.rate() == fromMemory.rate() &&
            fromFile.channels() == fromMemory.channels() && strcmp(fromFile.codec(), fromMemory.codec()) == 0);
    require(fromMemory.channels() == 1 || fromMemory.channels() == 2);
    const std::vector<unsigned char> a = play(memoryOut, fromMemory, data, size);
    const std::vector<unsigned char> b = play(fileOut, fromFile, data, size);
    // libmpg123 1.31.2 leaves some samples of crafted MPEG-2 joint-stereo frames undefined (see
    // fuzz/codecs): two decodes of such a file may differ there.
    if (strcmp(fromMemory.codec(), "MP3") != 0) require(a == b);
    return 0;
}

#include "channel/zolModSong.hpp"

#include "channel/zolModReplay.hpp"

namespace {
// One pass is cut after this many ticks (about six hours at 50 ticks a second).
constexpr uint64_t songTickLimit = 1u << 20;
} // namespace

zolModSong zolModSong::of(const unsigned char* image, size_t size) {
    zolModSong s;
    s.image = image;
    s.size = size;
    s.tracks = zolModHeader::tracks(image);
    s.paired = zolModHeader::pairedPatterns(image);
    s.length = zolModHeader::usableSongLength(image);
    // 127 and any position outside the song mean its first order.
    const unsigned int restart = zolModHeader::restartPosition(image);
    s.restartOrder = restart < s.length && restart != 127 ? restart : 0;
    return s;
}

void zolModSong::loadSamples(Sample (&samples)[sampleSlots]) const {
    samples[0] = Sample{zolModHeader::Sample{0, 0, 0, 0, 0}, size};
    size_t offset = zolModHeader::sampleBase(image, tracks);
    for (unsigned int k = 1; k < sampleSlots; ++k) {
        samples[k].record = zolModHeader::sample(image, k - 1);
        samples[k].offset = offset < size ? offset : size;
        offset += 2 * static_cast<size_t>(samples[k].record.lengthWords);
    }
}

bool zolModSong::invertsLoops() const {
    for (unsigned int order = 0; order < length && order < orderEntries; ++order) {
        const unsigned int pattern = zolModHeader::patternOfOrder(image, order, paired);
        for (unsigned int row = 0; row < rowsPerPattern; ++row)
            for (unsigned int track = 0; track < tracks; ++track) {
                const size_t cell = zolModHeader::cellOffset(paired, tracks, pattern, row, track);
                if (cell + 4 <= size && (image[cell + 2] & 0x0F) == 0x0E && (image[cell + 3] & 0xF0) == 0xF0 &&
                    (image[cell + 3] & 0x0F))
                    return true;
            }
    }
    return false;
}

namespace {
uint64_t framesOfPass(zolModReplay& replay) {
    uint64_t frames = 0;
    for (uint64_t ticks = 0; ticks < songTickLimit && replay.tick(); ++ticks) frames += replay.tickFrames();
    return frames;
}
} // namespace

uint64_t zolModSong::frames(unsigned int rate) const {
    zolModReplay replay;
    replay.start(*this, rate, nullptr, true);
    return framesOfPass(replay);
}

uint64_t zolTrackerSongFrames(const zolTrackerModule& module, unsigned int rate) {
    zolModReplay replay;
    replay.start(module, rate, nullptr, true);
    return framesOfPass(replay);
}

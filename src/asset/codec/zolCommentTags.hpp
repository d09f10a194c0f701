// The comment fields Vorbis, Opus and FLAC share ("NAME=value", names in any case): the loop
// tags many games and engines write.
#ifndef ZOL_ASSET_COMMENT_TAGS_HPP
#define ZOL_ASSET_COMMENT_TAGS_HPP

#include <stddef.h>
#include <stdint.h>

#include "asset/codec/zolDecoder.hpp"

// Collects LOOPSTART, LOOPLENGTH and LOOPEND, in frames, from the comments, one at a time.
class zolLoopTagReader {
public:
    void take(const char* comment, size_t length);
    // The comment list as vorbisfile and opusfile hold it.
    void takeList(char* const* comments, const int* lengths, int count);
    // [LOOPSTART, LOOPSTART + LOOPLENGTH), else [LOOPSTART, LOOPEND), else LOOPSTART to the
    // end of a stream of known length; none when the tags are missing or the region is empty.
    zolLoopPoints points(uint64_t streamLength) const;

private:
    bool hasStart = false, hasLength = false, hasEnd = false;
    uint64_t start = 0, loopLength = 0, end = 0;
};

#endif

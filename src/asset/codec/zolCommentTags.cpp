#include "asset/codec/zolCommentTags.hpp"

#include <string.h>

namespace {

bool nameIs(const char* comment, size_t length, const char* name) {
    const size_t n = strlen(name);
    if (length <= n || comment[n] != '=') return false;
    for (size_t i = 0; i < n; ++i) {
        char c = comment[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != name[i]) return false;
    }
    return true;
}

// A decimal count of frames, the whole value; false for anything else or beyond 2^63.
bool parseFrames(const char* text, size_t length, uint64_t* value) {
    if (length == 0 || length > 18) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + uint64_t(text[i] - '0');
    }
    *value = v;
    return true;
}

} // namespace

void zolLoopTagReader::take(const char* comment, size_t length) {
    struct Tag {
        const char* name;
        bool* seen;
        uint64_t* value;
    };
    const Tag tags[] = {{"LOOPSTART", &hasStart, &start}, {"LOOPLENGTH", &hasLength, &loopLength},
                        {"LOOPEND", &hasEnd, &end}};
    for (const Tag& tag : tags) {
        if (!nameIs(comment, length, tag.name)) continue;
        const size_t skip = strlen(tag.name) + 1;
        if (parseFrames(comment + skip, length - skip, tag.value)) *tag.seen = true;
        return;
    }
}

void zolLoopTagReader::takeList(char* const* comments, const int* lengths, int count) {
    for (int i = 0; i < count; ++i) {
        if (comments[i] && lengths[i] > 0) take(comments[i], static_cast<size_t>(lengths[i]));
    }
}

zolLoopPoints zolLoopTagReader::points(uint64_t streamLength) const {
    zolLoopPoints loop;
    if (!hasStart) return loop;
    uint64_t last;
    if (hasLength) last = start + loopLength;
    else if (hasEnd) last = end;
    else if (streamLength != zolUnknownLength) last = streamLength;
    else return loop;
    if (last <= start) return loop;
    loop.present = true;
    loop.start = start;
    loop.end = last;
    return loop;
}

#include "asset/codec/zolOggPages.hpp"

#include <string.h>

namespace {

const size_t pageHeaderBytes = 27;
const unsigned char endOfStream = 0x04;

} // namespace

zolOggShape zolOggShapeOf(zolImageReader pages) {
    // Each page's header and segment table are read; its body is skipped.
    unsigned char first[pageHeaderBytes];
    unsigned char header[pageHeaderBytes + 255];
    uint64_t page = 0;
    bool last = false;
    if (!pages.seek(0, SEEK_SET)) return zolOggShape::cut;
    while (page < pages.length()) {
        if (pages.read(header, pageHeaderBytes) != pageHeaderBytes || memcmp(header, "OggS", 4) != 0)
            return zolOggShape::cut;
        if (page == 0) memcpy(first, header, pageHeaderBytes);
        // Bytes 14 to 17 are the page's stream serial number.
        if (memcmp(header + 14, first + 14, 4) != 0) return zolOggShape::chained;
        const size_t segments = header[26];
        if (pages.read(header + pageHeaderBytes, segments) != segments) return zolOggShape::cut;
        uint64_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += header[pageHeaderBytes + i];
        if (!pages.seek(static_cast<int64_t>(body), SEEK_CUR)) return zolOggShape::cut;
        last = (header[5] & endOfStream) != 0;
        page = pages.tell();
    }
    return page > 0 && last ? zolOggShape::whole : zolOggShape::cut;
}

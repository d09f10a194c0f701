#include "asset/codec/zolOggPages.hpp"

#include <string.h>

namespace {

const size_t pageHeaderBytes = 27;
const unsigned char endOfStream = 0x04;

} // namespace

zolOggShape zolOggShapeOf(const unsigned char* image, size_t size) {
    size_t page = 0;
    bool last = false;
    while (page < size) {
        if (size - page < pageHeaderBytes || memcmp(image + page, "OggS", 4) != 0) return zolOggShape::cut;
        // Bytes 14 to 17 are the page's stream serial number.
        if (memcmp(image + page + 14, image + 14, 4) != 0) return zolOggShape::chained;
        const size_t segments = image[page + 26];
        if (size - page - pageHeaderBytes < segments) return zolOggShape::cut;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += image[page + pageHeaderBytes + i];
        const size_t pageBytes = pageHeaderBytes + segments + body;
        if (size - page < pageBytes) return zolOggShape::cut;
        last = (image[page + 5] & endOfStream) != 0;
        page += pageBytes;
    }
    return page > 0 && last ? zolOggShape::whole : zolOggShape::cut;
}

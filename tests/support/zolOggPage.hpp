// Rewrites an Ogg page's checksum, for tests and fuzz targets that change pages on purpose: a
// page whose checksum fails is dropped by the Ogg readers, so a changed one must be resealed to
// be read as the file's own.
#ifndef ZOL_OGG_PAGE_HPP
#define ZOL_OGG_PAGE_HPP

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

// Reseals the whole page at page (CRC-32, polynomial 0x04C11DB7, over the page with the field
// zeroed) and returns its length; 0, changing nothing, where no whole page starts there.
inline size_t zolResealOggPage(std::vector<unsigned char>& bytes, size_t page) {
    if (page > bytes.size() || bytes.size() - page < 27 || memcmp(&bytes[page], "OggS", 4) != 0) return 0;
    const size_t segments = bytes[page + 26];
    if (bytes.size() - page - 27 < segments) return 0;
    size_t length = 27 + segments;
    for (size_t i = 0; i < segments; ++i) length += bytes[page + 27 + i];
    if (bytes.size() - page < length) return 0;
    memset(&bytes[page + 22], 0, 4);
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint32_t(bytes[page + i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) bytes[page + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return length;
}

#endif

// The rules the WAVE loaders share: where the fmt fields lie, how the chunk walk
// finds the data chunk, and which images are malformed. File and memory images
// are read through one interface so that both accept the same files.
#ifndef ZOL_ASSET_WAVE_CHUNKS_HPP
#define ZOL_ASSET_WAVE_CHUNKS_HPP

#include <stddef.h>
#include <stdint.h>

#include "zolWaveFormat.hpp"

// Random access to the bytes of a WAVE image of known length.
class zolWaveSource {
public:
    virtual ~zolWaveSource() = default;
    virtual uint64_t length() const = 0;
    // Copies up to count bytes from offset; returns how many it copied.
    virtual size_t read(uint64_t offset, unsigned char* out, size_t count) = 0;
};

struct zolWaveLayout {
    struct_WaveHeader format; // the fmt fields, decoded from the bytes at offset 20
    uint64_t dataOffset;      // first byte of the data chunk's body
    uint32_t dataSize;        // the body's size; it lies wholly inside the image
};

// How fmt fields that lie beyond the end of the image are taken.
enum class zolMissingFields { readAsZero, malformed };

// Reads the fmt chunk at byte 12 and walks the chunks after it to the data chunk.
// 0; -100 for a sample format that no loader plays; -300 for a malformed image.
int zolReadWaveLayout(zolWaveSource& source, zolMissingFields missing, zolWaveLayout* layout);

#endif

// The rules the WAVE loaders share: how the chunk walk finds the fmt and data chunks, where
// the fmt fields lie, and which images are malformed. File and memory images are read
// through one interface so that both accept the same files.
#ifndef ZOL_ASSET_WAVE_CHUNKS_HPP
#define ZOL_ASSET_WAVE_CHUNKS_HPP

#include <stddef.h>
#include <stdint.h>

#include "asset/zolWaveEncoding.hpp"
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
    struct_WaveHeader format;  // the fmt fields, decoded from the bytes of the fmt body
    uint16_t effectiveTag;     // the tag, or for WAVE_FORMAT_EXTENSIBLE the sub-format's
    zolWaveEncoding encoding;
    const char* refusal;       // why the image is not played (unsupported or malformed); else null
    uint64_t fmtOffset;        // first byte of the fmt chunk's body; 0 when none was found
    uint64_t dataOffset;       // first byte of the data chunk's body
    uint32_t dataSize;         // the body's size; it lies wholly inside the image
    bool dataRunsToEnd;        // the chunk gave no size (a streamed file): the body is the rest
    // The first forward loop of a sampler (smpl) chunk, before or after the data chunk, as
    // frames [loopStart, loopEnd); not yet checked against the data.
    bool hasLoop;
    uint32_t loopStart;
    uint64_t loopEnd;
};

// How fmt fields that lie beyond the end of the image are taken.
enum class zolMissingFields { readAsZero, malformed };

// Walks the chunks from byte 12: the fmt chunk may follow any other and the data chunk must
// follow it; after the data chunk the walk only looks for a sampler chunk, and where the image
// ends it simply stops. 0; -100 for a sample format that no loader plays; -300 for a malformed
// image (refusal says why in both cases). The layout holds what was found, also when the result is not 0.
int zolReadWaveLayout(zolWaveSource& source, zolMissingFields missing, zolWaveLayout* layout);

#endif

#include "info.hpp"

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "assets.hpp"
#include "zol.hpp"

namespace {

unsigned readLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned long readLe32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

std::vector<unsigned char> readWhole(const std::string& path) {
    std::ifstream in(absolutePath(path), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* formatName(unsigned tag) {
    switch (tag) {
    case 1: return "PCM";
    case 2: return "MS-ADPCM";
    case 3: return "IEEE float";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0xFFFE: return "extensible";
    default: return "unknown";
    }
}

bool printable(const unsigned char* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    return true;
}

// Offset of the data chunk's header, walking from the first chunk after fmt; 0 if none.
// An odd body may be followed by the RIFF pad byte, which the loader accepts too.
size_t findDataChunk(const std::vector<unsigned char>& bytes, size_t offset) {
    bool odd = false;
    while (offset + 8 <= bytes.size()) {
        if (odd && !printable(&bytes[offset]) && offset + 9 <= bytes.size() && printable(&bytes[offset + 1])) ++offset;
        if (memcmp(&bytes[offset], "data", 4) == 0) return offset;
        const unsigned long size = readLe32(&bytes[offset + 4]);
        odd = size & 1;
        if (size > bytes.size() - offset - 8) return 0;
        offset += 8 + size;
    }
    return 0;
}

bool printWaveInfo(const std::string& path, const std::vector<unsigned char>& bytes) {
    zolSound sound;
    const int result = sound.load(absolutePath(path).c_str(), 0);
    if (result != ZOL_OK) {
        reportFailure(path, nullptr, result);
        return false;
    }
    // The loader takes the fmt fields from the bytes at 20.. whatever the chunk's size says.
    if (bytes.size() < 20) { // the loader accepted it, so the file changed under us
        reportFailure(path, nullptr, ZOL_ERROR_MALFORMED);
        return false;
    }
    unsigned char fmt[80] = {};
    if (bytes.size() > 20) memcpy(fmt, &bytes[20], bytes.size() - 20 < sizeof fmt ? bytes.size() - 20 : sizeof fmt);
    const unsigned tag = readLe16(fmt);
    const unsigned bits = readLe16(fmt + 14);
    const unsigned long fmtSize = readLe32(&bytes[16]);
    const size_t data = findDataChunk(bytes, 20 + fmtSize);
    const unsigned long dataSize = data ? readLe32(&bytes[data + 4]) : 0;

    printf("%s\n", path.c_str());
    printf("  format       %s (tag %u), %u bits per sample in the file\n", formatName(tag), tag, bits);
    printf("  rate         %u Hz\n", sound.rate());
    printf("  channels     %u (%s)\n", sound.channels(), sound.channels() == 2 ? "stereo" : "mono");
    printf("  bits         %u%s\n", sound.bits(), bits == 4 ? " (decoded at load time)" : "");
    printf("  frames       %u\n", sound.frames());
    printf("  duration     %.3f s\n", sound.rate() ? static_cast<double>(sound.frames()) / sound.rate() : 0.0);
    printf("  data chunk   %lu bytes at offset %zu\n", dataSize, data ? data + 8 : 0);
    if (bits == 4) {
        const unsigned blockAlign = readLe16(fmt + 12);
        const unsigned framesPerBlock = readLe16(fmt + 18);
        const unsigned coefficients = readLe16(fmt + 20);
        const unsigned long blocks = blockAlign ? dataSize / blockAlign : 0;
        printf("  blocks       %lu of %u bytes, %u frames each", blocks, blockAlign, framesPerBlock);
        if (blockAlign && dataSize % blockAlign) printf(", %lu trailing bytes not decoded", dataSize % blockAlign);
        printf("\n  coefficients %u pairs:", coefficients);
        for (unsigned i = 0; i < 7; ++i)
            printf(" %d/%d", static_cast<int16_t>(readLe16(fmt + 22 + 4 * i)),
                   static_cast<int16_t>(readLe16(fmt + 24 + 4 * i)));
        printf("\n");
    }
    return true;
}

bool printModInfo(const std::string& path, const std::vector<unsigned char>& bytes) {
    zolMusic music;
    const int result = music.load(absolutePath(path).c_str(), 0);
    if (result != ZOL_OK) {
        reportFailure(path, nullptr, result);
        return false;
    }
    struct_ModHeader header;
    if (bytes.size() < sizeof header) { // the loader accepted it, so the file changed under us
        reportFailure(path, nullptr, ZOL_ERROR_MALFORMED);
        return false;
    }
    memcpy(&header, bytes.data(), sizeof header);
    char title[sizeof header.title + 1] = {};
    memcpy(title, header.title, sizeof header.title);

    printf("%s\n", path.c_str());
    printf("  format       MOD, signature \"%.4s\"\n", header.signature);
    printf("  title        \"%s\"\n", title);
    printf("  tracks       %u\n", music.tracks());
    printf("  song length  %u\n", music.songLength());
    printf("  patterns     %u\n", music.patterns());
    unsigned used = 0;
    for (const struct_ModSample& sample : header.samples)
        if (zolUtility::btol16(sample.lengthWords)) ++used;
    printf("  samples      %u of 31 hold data\n", used);
    for (unsigned i = 0; i < 31; ++i) {
        const struct_ModSample& sample = header.samples[i];
        const unsigned words = zolUtility::btol16(sample.lengthWords);
        if (!words) continue;
        char name[sizeof sample.name + 1] = {};
        memcpy(name, sample.name, sizeof sample.name);
        const unsigned loopLength = zolUtility::btol16(sample.loopLengthWords);
        const int finetune = (sample.finetune & 15) > 7 ? (sample.finetune & 15) - 16 : (sample.finetune & 15);
        printf("    %2u \"%s\": %u bytes, volume %u, finetune %d", i + 1, name, 2 * words, sample.volume, finetune);
        if (loopLength > 1)
            printf(", loop %u+%u bytes", 2u * zolUtility::btol16(sample.loopStartWords), 2 * loopLength);
        printf("\n");
    }
    printf("  playback     a music channel holds its position; zol does not render patterns\n");
    return true;
}

} // namespace

bool printInfo(const std::string& path) {
    const std::vector<unsigned char> bytes = readWhole(path);
    return looksLikeWave(path) ? printWaveInfo(path, bytes) : printModInfo(path, bytes);
}

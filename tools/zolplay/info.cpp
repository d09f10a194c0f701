#include "info.hpp"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "assets.hpp"
#include "zol.hpp"

namespace {

// A name field of a module as text for a terminal, up to its first NUL: bytes that are not
// printable ASCII, the quote and the backslash are written as \xNN.
std::string quotedText(const char* bytes, size_t size) {
    std::string text = "\"";
    for (size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            char escaped[5];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + "\"";
}

// A compressed file as the loader decoded it: codec, rate, channels, length and loop tags; a
// refused one with its codec and the reason.
bool printCompressedInfo(const std::string& path, const zolSound& sound, int result) {
    printf("%s\n", path.c_str());
    printf("  format       %s\n", sound.encodingName());
    if (sound.fileRate()) {
        printf("  rate         %u Hz\n", sound.fileRate());
        const unsigned channels = sound.fileChannels();
        printf("  channels     %u%s\n", channels,
               channels == 2 ? " (stereo)" : channels == 1 ? " (mono)" : " (mixed down to stereo)");
    }
    if (result != ZOL_OK) {
        if (sound.refusal()) printf("  unsupported  %s\n", sound.refusal());
        fflush(stdout);
        reportFailure(path, nullptr, result);
        return false;
    }
    printf("  bits         16 (decoded at load time)\n");
    printf("  frames       %u\n", sound.frames());
    printf("  duration     %.3f s\n", sound.rate() ? static_cast<double>(sound.frames()) / sound.rate() : 0.0);
    if (sound.loopEnd() != sound.frames() || sound.loopStart() != 0)
        printf("  loop         frames %u to %u (from the LOOPSTART tags)\n", sound.loopStart(), sound.loopEnd());
    return true;
}

// Every fact comes from the loader, so what is shown is what plays. A file the loader refuses
// is still described as far as its fmt chunk goes, with the reason, before the failure line.
bool printWaveInfo(const std::string& path) {
    zolSound sound;
    const int result = sound.load(absolutePath(path).c_str(), 0);
    const unsigned tag = sound.formatTag();
    if (tag == 0 && strcmp(sound.encodingName(), "unknown") != 0) return printCompressedInfo(path, sound, result);
    if (result != ZOL_OK && !sound.refusal() && tag == 0) {
        reportFailure(path, nullptr, result);
        return false;
    }
    const unsigned fileBits = sound.fileBits();
    const unsigned long dataSize = sound.dataSize();
    const bool decoded = result == ZOL_OK && (fileBits != sound.bits() || tag != 1);

    printf("%s\n", path.c_str());
    if (tag != 0) {
        if (tag == 0xFFFE)
            printf("  format       extensible (tag 0xFFFE) of %s, %u bits per sample in the file\n", sound.encodingName(),
                   fileBits);
        else
            printf(tag < 10 ? "  format       %s (tag %u), %u bits per sample in the file\n"
                            : "  format       %s (tag 0x%X), %u bits per sample in the file\n",
                   sound.encodingName(), tag, fileBits);
        printf("  rate         %u Hz\n", sound.fileRate());
        printf("  channels     %u%s\n", sound.fileChannels(),
               sound.fileChannels() == 2 ? " (stereo)" : sound.fileChannels() == 1 ? " (mono)" : "");
    }
    if (result != ZOL_OK) {
        if (sound.refusal())
            printf(result == ZOL_ERROR_MALFORMED ? "  malformed    %s\n" : "  unsupported  %s\n", sound.refusal());
        fflush(stdout);
        reportFailure(path, nullptr, result);
        return false;
    }
    printf("  bits         %u%s\n", sound.bits(), decoded ? " (decoded at load time)" : "");
    printf("  frames       %u\n", sound.frames());
    printf("  duration     %.3f s\n", sound.rate() ? static_cast<double>(sound.frames()) / sound.rate() : 0.0);
    printf("  data chunk   %lu bytes at offset %llu\n", dataSize, sound.dataOffset());
    if (sound.framesPerBlock() > 1) {
        const unsigned blockAlign = sound.blockAlign();
        const unsigned long blocks = blockAlign ? dataSize / blockAlign : 0;
        const unsigned long rest = blockAlign ? dataSize % blockAlign : 0;
        printf("  blocks       %lu of %u bytes, %u frames each", blocks, blockAlign, sound.framesPerBlock());
        // MS-ADPCM drops a partial block; IMA ADPCM decodes the whole 8-frame groups of one.
        if (rest && tag == 2) printf(", %lu trailing bytes not decoded", rest);
        if (rest && tag != 2) printf(", a last block of %lu bytes decoded in whole groups", rest);
        printf("\n");
    }
    if (sound.coefficientPairs() > 0) {
        printf("  coefficients %u pairs:", sound.coefficientPairs());
        for (unsigned i = 0; i < sound.coefficientPairs(); ++i)
            printf(" %d/%d", sound.coefficient(i, 0), sound.coefficient(i, 1));
        printf("\n");
    }
    if (sound.loopEnd() != sound.frames() || sound.loopStart() != 0)
        printf("  loop         frames %u to %u (from the sampler chunk)\n", sound.loopStart(), sound.loopEnd());
    return true;
}

bool printModInfo(const std::string& path) {
    zolMusic music;
    const int result = music.load(absolutePath(path).c_str(), 0);
    if (result != ZOL_OK) {
        reportFailure(path, nullptr, result);
        return false;
    }
    // Names and sample records: the header as the file holds it, which the loader accepted.
    struct_ModHeader header;
    std::ifstream in(absolutePath(path), std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) { // the file changed under us
        reportFailure(path, nullptr, ZOL_ERROR_MALFORMED);
        return false;
    }
    printf("%s\n", path.c_str());
    printf("  format       MOD, signature %s\n", quotedText(header.signature, sizeof header.signature).c_str());
    printf("  title        %s\n", quotedText(header.title, sizeof header.title).c_str());
    printf("  tracks       %u\n", music.tracks());
    printf("  song length  %u\n", music.songLength());
    printf("  patterns     %u\n", music.patterns());
    // One pass as the replay plays it once: until the song would wrap or revisit a row.
    const unsigned int rate = 44100;
    printf("  duration     %.3f s\n", static_cast<double>(music.duration(rate)) / rate);
    unsigned used = 0;
    for (const struct_ModSample& sample : header.samples)
        if (zolUtility::btol16(sample.lengthWords)) ++used;
    printf("  samples      %u of 31 hold data\n", used);
    for (unsigned i = 0; i < 31; ++i) {
        const struct_ModSample& sample = header.samples[i];
        const unsigned words = zolUtility::btol16(sample.lengthWords);
        if (!words) continue;
        const unsigned loopLength = zolUtility::btol16(sample.loopLengthWords);
        const int finetune = (sample.finetune & 15) > 7 ? (sample.finetune & 15) - 16 : (sample.finetune & 15);
        printf("    %2u %s: %u bytes, volume %u, finetune %d", i + 1,
               quotedText(sample.name, sizeof sample.name).c_str(), 2 * words, sample.volume, finetune);
        if (loopLength > 1)
            printf(", loop %u+%u bytes", 2u * zolUtility::btol16(sample.loopStartWords), 2 * loopLength);
        printf("\n");
    }
    return true;
}


// The first bytes of a file, at most most, for the module headers read here.
std::vector<unsigned char> fileBytes(const std::string& path, size_t most) {
    std::ifstream in(absolutePath(path), std::ios::binary);
    std::vector<unsigned char> bytes(most);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(most));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

unsigned int littleEndian16(const std::vector<unsigned char>& b, size_t at) {
    return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0;
}

// S3M: the title, the tracker its version word names and the instruments, from the header and
// the instrument records; tracks, orders, patterns and the pass from the loader.
bool printS3mInfo(const std::string& path) {
    zolMusic music;
    const int result = music.load(absolutePath(path).c_str(), 0);
    if (result != ZOL_OK) {
        reportFailure(path, nullptr, result);
        return false;
    }
    // Parapointers reach 16 x 65535 bytes; an instrument record is 0x50 long.
    const std::vector<unsigned char> b = fileBytes(path, 16 * 65536 + 0x50);
    static const char* const trackers[] = {"unknown tracker", "Scream Tracker", "Imago Orpheus", "Impulse Tracker",
                                           "Schism Tracker", "OpenMPT"};
    const unsigned int version = littleEndian16(b, 0x28);
    const unsigned int orders = littleEndian16(b, 0x20), instruments = littleEndian16(b, 0x22);
    printf("%s\n", path.c_str());
    printf("  format       S3M, %s %x.%02x\n", trackers[(version >> 12) < 6 ? version >> 12 : 0], (version >> 8) & 0x0F,
           version & 0xFF);
    printf("  title        %s\n", quotedText(reinterpret_cast<const char*>(b.data()), 28).c_str());
    printf("  tracks       %u\n", music.tracks());
    printf("  song length  %u\n", music.songLength());
    printf("  patterns     %u\n", music.patterns());
    const unsigned int rate = 44100;
    printf("  duration     %.3f s\n", static_cast<double>(music.duration(rate)) / rate);
    printf("  instruments  %u (AdLib ones are not played)\n", instruments);
    for (unsigned int i = 0; i < instruments; ++i) {
        const size_t at = 16 * static_cast<size_t>(littleEndian16(b, 0x60 + orders + 2 * i));
        if (at == 0 || at + 0x50 > b.size()) continue;
        const unsigned int type = b[at];
        const unsigned long frames = type == 1 ? static_cast<unsigned long>(littleEndian16(b, at + 0x10)) |
                                                     (static_cast<unsigned long>(littleEndian16(b, at + 0x12)) << 16)
                                               : 0;
        printf("    %2u %s: %s", i + 1, quotedText(reinterpret_cast<const char*>(b.data() + at + 0x30), 28).c_str(),
               type == 1 ? "sample" : type >= 2 ? "AdLib" : "empty");
        if (type == 1)
            printf(", %lu frames, %u-bit, volume %u%s", frames, (b[at + 0x1F] & 4) ? 16 : 8, b[at + 0x1C],
                   (b[at + 0x1F] & 1) ? ", looped" : "");
        printf("\n");
    }
    return true;
}

uint32_t littleEndian32(const std::vector<unsigned char>& b, size_t at) {
    return at + 4 <= b.size() ? littleEndian16(b, at) | (static_cast<uint32_t>(littleEndian16(b, at + 2)) << 16) : 0;
}

// XM: the title, the tracker the file names, its version and the instruments with their
// samples, from the headers; tracks, orders, patterns and the pass from the loader. The loader
// has checked the file; the walk here still stops where a header would reach past it.
bool printXmInfo(const std::string& path) {
    zolMusic music;
    const int result = music.load(absolutePath(path).c_str(), 0);
    if (result != ZOL_OK) {
        reportFailure(path, nullptr, result);
        return false;
    }
    std::ifstream in(absolutePath(path), std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned int version = littleEndian16(b, 58);
    printf("%s\n", path.c_str());
    printf("  format       XM %x.%02x, %s\n", version >> 8, version & 0xFF,
           quotedText(reinterpret_cast<const char*>(b.data() + 38), 20).c_str());
    printf("  title        %s\n", quotedText(reinterpret_cast<const char*>(b.data() + 17), 20).c_str());
    printf("  tracks       %u\n", music.tracks());
    printf("  song length  %u\n", music.songLength());
    printf("  patterns     %u\n", music.patterns());
    printf("  frequencies  %s\n", (littleEndian16(b, 74) & 1) ? "linear" : "Amiga");
    const unsigned int rate = 44100;
    printf("  duration     %.3f s\n", static_cast<double>(music.duration(rate)) / rate);
    const unsigned int patterns = littleEndian16(b, 70), instruments = littleEndian16(b, 72);
    printf("  instruments  %u\n", instruments);
    uint64_t at = 60 + static_cast<uint64_t>(littleEndian32(b, 60));
    for (unsigned int p = 0; p < patterns && at + 9 <= b.size(); ++p)
        at += littleEndian32(b, static_cast<size_t>(at)) + littleEndian16(b, static_cast<size_t>(at) + 7);
    for (unsigned int i = 0; i < instruments && at + 29 <= b.size(); ++i) {
        const size_t header = static_cast<size_t>(at);
        const unsigned int samples = littleEndian16(b, header + 27);
        printf("    %2u %s: %u sample%s\n", i + 1, quotedText(reinterpret_cast<const char*>(b.data() + header + 4), 22).c_str(),
               samples, samples == 1 ? "" : "s");
        const uint32_t sampleHeader = samples ? littleEndian32(b, header + 29) : 0;
        at += littleEndian32(b, header);
        uint64_t data = 0;
        for (unsigned int s = 0; s < samples && at + 40 <= b.size(); ++s, at += sampleHeader) {
            const size_t h = static_cast<size_t>(at);
            const uint32_t bytes = littleEndian32(b, h), loopBytes = littleEndian32(b, h + 8);
            const unsigned int type = b[h + 14];
            const bool wide = (type & 0x10) != 0;
            printf("       %s: %lu frames, %u-bit, volume %u, finetune %d, note %+d, pan %u%s\n",
                   quotedText(reinterpret_cast<const char*>(b.data() + h + 18), 22).c_str(),
                   static_cast<unsigned long>(wide ? bytes / 2 : bytes), wide ? 16 : 8, b[h + 12],
                   static_cast<signed char>(b[h + 13]), static_cast<signed char>(b[h + 16]), b[h + 15],
                   (type & 3) && loopBytes ? ((type & 3) == 2 ? ", ping-pong loop" : ", looped") : "");
            data += bytes;
            if (sampleHeader < 40) break; // a header too short to walk on is the last one read
        }
        at += data;
    }
    return true;
}

} // namespace

bool printInfo(const std::string& path) {
    if (looksLikeWave(path)) return printWaveInfo(path);
    if (isXm(path)) return printXmInfo(path);
    return isS3m(path) ? printS3mInfo(path) : printModInfo(path);
}

bool isXm(const std::string& path) {
    const std::vector<unsigned char> bytes = fileBytes(path, 17);
    return bytes.size() == 17 && memcmp(bytes.data(), "Extended Module: ", 17) == 0;
}

bool isS3m(const std::string& path) {
    const std::vector<unsigned char> bytes = fileBytes(path, 48);
    return bytes.size() == 48 && memcmp(bytes.data() + 44, "SCRM", 4) == 0;
}

const char* moduleFormat(const std::string& path) { return isXm(path) ? "XM" : isS3m(path) ? "S3M" : "MOD"; }

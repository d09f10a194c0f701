// Builds MOD images in the ProTracker layout for the tests and the fixture writer.
#ifndef ZOL_TEST_MOD_BUILDER_HPP
#define ZOL_TEST_MOD_BUILDER_HPP

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

struct ModSample {
    unsigned int lengthWords;
    unsigned int finetune;
    unsigned int volume;
    unsigned int loopStartWords;
    unsigned int loopLengthWords;
};

struct ModSpec {
    std::string signature = "M.K.";
    unsigned int tracks = 4;            // the pattern layout; independent of the signature on purpose
    unsigned int songLength = 1;
    unsigned int restartPosition = 127;
    std::vector<unsigned int> orders;   // order table from entry 0; the rest stays 0
    std::vector<ModSample> samples;     // records from 1; the rest stay empty
    unsigned int patterns = 0;          // patterns written; 0: as many as the song names
};

inline void putBigEndian16(std::vector<unsigned char>& image, size_t at, unsigned int value) {
    image[at] = static_cast<unsigned char>(value >> 8);
    image[at + 1] = static_cast<unsigned char>(value);
}

inline unsigned int patternsNamed(const ModSpec& spec) {
    unsigned int highest = 0;
    for (size_t i = 0; i < spec.orders.size() && i < spec.songLength && i < 128; ++i)
        if (spec.orders[i] > highest) highest = spec.orders[i];
    return highest + 1;
}

// Writes one cell: track of row of pattern, in a layout of tracks a row.
inline void setCell(std::vector<unsigned char>& image, unsigned int tracks, unsigned int pattern, unsigned int row,
                    unsigned int track, unsigned int period, unsigned int sample, unsigned int effect,
                    unsigned int parameter) {
    const size_t at = 1084 + ((static_cast<size_t>(pattern) * 64 + row) * tracks + track) * 4;
    image[at] = static_cast<unsigned char>((sample & 0xF0) | ((period >> 8) & 0x0F));
    image[at + 1] = static_cast<unsigned char>(period);
    image[at + 2] = static_cast<unsigned char>(((sample & 0x0F) << 4) | (effect & 0x0F));
    image[at + 3] = static_cast<unsigned char>(parameter);
}

// Header, patterns with a note on track 0 of row 0 (sample 1, period 428), then each
// sample's bytes as a small square wave.
inline std::vector<unsigned char> buildMod(const ModSpec& spec) {
    const unsigned int patterns = spec.patterns ? spec.patterns : patternsNamed(spec);
    std::vector<unsigned char> image(1084 + static_cast<size_t>(patterns) * spec.tracks * 256, 0);
    memcpy(&image[0], "zol test module", 15);
    for (size_t k = 0; k < spec.samples.size() && k < 31; ++k) {
        const ModSample& s = spec.samples[k];
        const size_t record = 20 + 30 * k;
        const std::string name = "sample " + std::to_string(k + 1);
        memcpy(&image[record], name.data(), name.size());
        putBigEndian16(image, record + 22, s.lengthWords);
        image[record + 24] = static_cast<unsigned char>(s.finetune);
        image[record + 25] = static_cast<unsigned char>(s.volume);
        putBigEndian16(image, record + 26, s.loopStartWords);
        putBigEndian16(image, record + 28, s.loopLengthWords);
    }
    image[950] = static_cast<unsigned char>(spec.songLength);
    image[951] = static_cast<unsigned char>(spec.restartPosition);
    for (size_t i = 0; i < spec.orders.size() && i < 128; ++i) image[952 + i] = static_cast<unsigned char>(spec.orders[i]);
    memcpy(&image[1080], spec.signature.data(), spec.signature.size() < 4 ? spec.signature.size() : 4);
    for (unsigned int p = 0; p < patterns; ++p) {
        const size_t cell = 1084 + static_cast<size_t>(p) * spec.tracks * 256;
        image[cell] = 0x01;     // period 428 (0x1AC)
        image[cell + 1] = 0xAC;
        image[cell + 2] = 0x10; // sample 1
    }
    for (size_t k = 0; k < spec.samples.size() && k < 31; ++k) {
        const size_t bytes = 2 * static_cast<size_t>(spec.samples[k].lengthWords);
        for (size_t i = 0; i < bytes; ++i) image.push_back((i / 16) % 2 ? 0x40 : 0xC0);
    }
    return image;
}

#endif

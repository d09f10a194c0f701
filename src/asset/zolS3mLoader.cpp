// Scream Tracker 3 modules: the 96-byte header, the order list, parapointers (offset / 16) to
// the instruments and the packed patterns, and the samples the instruments point to.
#include <stdio.h>

#include <new>

#include "asset/zolTrackerImage.hpp"
#include "asset/zolTrackerModule.hpp"
#include "zolConstants.h"

namespace {
constexpr size_t headerBytes = 0x60;
constexpr size_t instrumentBytes = 0x50;
constexpr unsigned int rowsPerPattern = 64;
constexpr unsigned int orderEnd = 255;
constexpr unsigned int orderSkip = 254;
constexpr unsigned int highestVolume = 64;
constexpr unsigned int defaultPansGiven = 252;

enum Flags : unsigned int { amigaLimitsFlag = 16, fastSlidesFlag = 64 };
enum SampleFlags : unsigned int { loopFlag = 1, sixteenBitFlag = 4 };

const char* trackerOf(unsigned int version) {
    switch (version >> 12) {
    case 1: return "Scream Tracker";
    case 2: return "Imago Orpheus";
    case 3: return "Impulse Tracker";
    case 4: return "Schism Tracker";
    case 5: return "OpenMPT";
    default: return "unknown tracker";
    }
}

void readSample(const zolTrackerImage& image, size_t at, bool unsignedData, zolTrackerModule::Instrument& instrument) {
    zolTrackerModule::Sample s;
    image.name(at + 0x30, 28, s.name);
    memcpy(instrument.name, s.name, sizeof s.name);
    const unsigned int flags = image.byte(at + 0x1F);
    s.sixteenBit = (flags & sixteenBitFlag) != 0;
    s.volume = image.byte(at + 0x1C) > highestVolume ? highestVolume : image.byte(at + 0x1C);
    s.c2spd = image.dword(at + 0x20);
    const size_t data = ((static_cast<size_t>(image.byte(at + 0x0D)) << 16) | image.word(at + 0x0E)) * 16;
    uint32_t length = image.dword(at + 0x10);
    // Packed (ADPCM) data is not played; a sample cut by the image's end keeps what is there.
    if (image.byte(at + 0x1E) != 0) length = 0;
    const size_t bytesPerFrame = s.sixteenBit ? 2 : 1;
    const size_t present = data < image.size ? (image.size - data) / bytesPerFrame : 0;
    if (length > present) length = static_cast<uint32_t>(present);
    s.frames.resize(length);
    // A stereo sample stores its left channel first: that one is played.
    for (uint32_t i = 0; i < length; ++i) {
        int value;
        if (s.sixteenBit) {
            const unsigned int raw = image.word(data + 2 * static_cast<size_t>(i));
            value = unsignedData ? static_cast<int>(raw) - 32768 : static_cast<int16_t>(raw);
        } else {
            const unsigned int raw = image.byte(data + i);
            value = (unsignedData ? static_cast<int>(raw) - 128 : static_cast<int8_t>(raw)) * 256;
        }
        s.frames[i] = static_cast<int16_t>(value);
    }
    const uint32_t loopStart = image.dword(at + 0x14);
    uint32_t loopEnd = image.dword(at + 0x18);
    if (loopEnd > length) loopEnd = length;
    if ((flags & loopFlag) && loopStart < loopEnd) {
        s.loopStart = loopStart;
        s.loopFrames = loopEnd - loopStart;
    }
    instrument.samples.push_back(std::move(s));
}

// A packed pattern: rows of (what, fields...) ended by a 0; what's low five bits name the
// track, bit 5 a note and instrument, bit 6 a volume, bit 7 an effect and its parameter.
void readPattern(const zolTrackerImage& image, size_t at, unsigned int tracks, zolTrackerModule::Pattern& pattern) {
    pattern.rows = rowsPerPattern;
    pattern.cells.assign(static_cast<size_t>(rowsPerPattern) * tracks, zolTrackerModule::Cell{0, 0, 0, 0, 0});
    if (at == 0 || !image.holds(at, 2)) return;
    const size_t packed = image.word(at);
    size_t end = at + (packed > 2 ? packed : 2);
    if (end > image.size) end = image.size;
    size_t p = at + 2;
    for (unsigned int row = 0; row < rowsPerPattern && p < end;) {
        const unsigned int what = image.byte(p++);
        if (what == 0) {
            ++row;
            continue;
        }
        const unsigned int track = what & 31;
        zolTrackerModule::Cell cell{0, 0, 0, 0, 0};
        if (what & 32) {
            const unsigned int note = image.byte(p), instrument = image.byte(p + 1);
            p += 2;
            if (note == orderSkip) cell.note = zolTrackerModule::noteCut;
            else if (note != 255 && (note & 0x0F) < 12 && (note >> 4) < 10)
                cell.note = static_cast<uint8_t>((note >> 4) * 12 + (note & 0x0F) + 1);
            cell.instrument = static_cast<uint8_t>(instrument);
        }
        if (what & 64) {
            const unsigned int volume = image.byte(p++);
            cell.volume = static_cast<uint8_t>((volume > highestVolume ? highestVolume : volume) + 1);
        }
        if (what & 128) {
            cell.effect = static_cast<uint8_t>(image.byte(p) <= 26 ? image.byte(p) : 0);
            cell.parameter = static_cast<uint8_t>(image.byte(p + 1));
            p += 2;
        }
        if (p > end) break; // the cell was cut by the pattern's end
        if (track < tracks) pattern.cells[static_cast<size_t>(row) * tracks + track] = cell;
    }
}
} // namespace

int zolLoadScreamTracker3(const unsigned char* data, size_t size, zolTrackerModule& m) {
    const zolTrackerImage image{data, size};
    if (!image.holds(0, headerBytes) || memcmp(data + 44, "SCRM", 4) != 0) return ZOL_ERROR_UNSUPPORTED;
    const unsigned int orderCount = image.word(0x20), instrumentCount = image.word(0x22),
                       patternCount = image.word(0x24);
    const size_t tables = headerBytes + orderCount + 2 * static_cast<size_t>(instrumentCount) + 2 * static_cast<size_t>(patternCount);
    if (!image.holds(0, tables) || instrumentCount > 255 || patternCount > 255)
        return ZOL_ERROR_MALFORMED;

    m.format = zolTrackerModule::Format::screamTracker3;
    image.name(0, 28, m.name);
    m.version = image.word(0x28);
    snprintf(m.tracker, sizeof m.tracker, "%s %x.%02x", trackerOf(m.version), (m.version >> 8) & 0x0F, m.version & 0xFF);
    const unsigned int flags = image.word(0x26);
    m.amigaLimits = (flags & amigaLimitsFlag) != 0;
    m.fastVolumeSlides = (flags & fastSlidesFlag) != 0 || m.version == 0x1300;
    const bool unsignedData = image.word(0x2A) == 2;
    m.globalVolume = image.byte(0x30) > highestVolume ? highestVolume : image.byte(0x30);
    const unsigned int speed = image.byte(0x31), tempo = image.byte(0x32);
    m.initialSpeed = speed != 0 && speed != 255 ? speed : 6;
    m.initialTempo = tempo >= 33 ? tempo : 125;
    m.masterVolume = image.byte(0x33) & 0x7F;
    m.stereo = (image.byte(0x33) & 0x80) != 0;

    // Channels 0..7 sit left, 8..15 right; 16..31 are AdLib's; 255 is none, bit 7 off.
    m.tracks = 0;
    for (unsigned int t = 0; t < zolTrackerModule::maxTracks; ++t) {
        const unsigned int setting = image.byte(0x40 + t);
        if (setting == 255) continue;
        m.tracks = t + 1;
        m.trackMuted[t] = (setting & 0x80) != 0 || (setting & 0x7F) >= 16;
        m.trackPan[t] = !m.stereo ? 128 : (setting & 0x7F) < 8 ? 0x30 : 0xC0;
    }
    if (m.tracks == 0) return ZOL_ERROR_MALFORMED;
    const size_t pans = tables;
    if (image.byte(0x35) == defaultPansGiven && image.holds(pans, 32))
        for (unsigned int t = 0; t < m.tracks; ++t)
            if ((image.byte(pans + t) & 0x20) && m.stereo) m.trackPan[t] = (image.byte(pans + t) & 0x0F) * 17;

    try {
        // Orders end at the first 255; patterns past those stored play as an empty one.
        const unsigned int emptyPattern = patternCount;
        for (unsigned int i = 0; i < orderCount && m.orders.size() < zolTrackerModule::maxOrders; ++i) {
            const unsigned int order = image.byte(headerBytes + i);
            if (order == orderEnd) break;
            m.orders.push_back(static_cast<uint16_t>(order == orderSkip || order < patternCount ? order : emptyPattern));
        }
        m.instruments.resize(instrumentCount);
        const size_t instrumentPointers = headerBytes + orderCount;
        for (unsigned int i = 0; i < instrumentCount; ++i) {
            const size_t at = 16 * static_cast<size_t>(image.word(instrumentPointers + 2 * i));
            zolTrackerModule::Instrument& instrument = m.instruments[i];
            if (at == 0 || !image.holds(at, instrumentBytes)) continue;
            const unsigned int type = image.byte(at);
            if (type == 1) readSample(image, at, unsignedData, instrument);
            instrument.adlib = type >= 2;
            if (instrument.adlib) image.name(at + 0x30, 28, instrument.name);
        }
        m.patterns.resize(patternCount + 1);
        const size_t patternPointers = instrumentPointers + 2 * static_cast<size_t>(instrumentCount);
        for (unsigned int i = 0; i <= patternCount; ++i) {
            const size_t at = i < patternCount ? 16 * static_cast<size_t>(image.word(patternPointers + 2 * i)) : 0;
            readPattern(image, at, m.tracks, m.patterns[i]);
        }
    } catch (const std::bad_alloc&) {
        return ZOL_ERROR_NO_MEMORY;
    }
    return ZOL_OK;
}

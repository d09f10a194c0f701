// FastTracker 2 extended modules: the header and its order table, the packed patterns, then
// each instrument's header, its sample headers and their delta-coded data. A header shorter
// than its fields reads the missing ones as 0, as FastTracker 2 does; sample header sizes
// are taken as 40 whatever the file says, as the tracker takes them.
#include <new>

#include "asset/zolTrackerImage.hpp"
#include "asset/zolTrackerModule.hpp"
#include "zolConstants.h"

namespace {
constexpr size_t headerSizeOffset = 60;
constexpr size_t orderTableOffset = 80;
constexpr size_t sampleHeaderBytes = 40;
constexpr unsigned int maxPatterns = 256;
constexpr unsigned int maxInstruments = 128;
constexpr unsigned int maxSamples = 16;
constexpr unsigned int highestEffect = 35;
constexpr unsigned int highestVolume = 64;

enum SampleType : unsigned int { forwardLoop = 1, pingPongLoop = 2, sixteenBit = 16 };

void readPattern(const zolTrackerImage& image, size_t& at, unsigned int tracks, zolTrackerModule::Pattern& pattern) {
    const size_t headerLength = image.dword(at);
    unsigned int rows = image.word(at + 5);
    if (rows == 0 || rows > zolTrackerModule::maxRows) rows = 64;
    const size_t packed = image.word(at + 7);
    pattern.rows = rows;
    pattern.cells.assign(static_cast<size_t>(rows) * tracks, zolTrackerModule::Cell{0, 0, 0, 0, 0});
    const size_t start = at + headerLength;
    at = start + packed;
    size_t end = start + packed;
    if (start >= image.size) return;
    if (end > image.size) end = image.size;
    size_t p = start;
    for (size_t cell = 0; cell < pattern.cells.size() && p < end; ++cell) {
        unsigned int fields = image.byte(p);
        if (fields & 0x80) ++p;
        else fields = 0x1F;
        unsigned int value[5] = {0, 0, 0, 0, 0};
        for (unsigned int f = 0; f < 5; ++f)
            if (fields & (1u << f)) value[f] = image.byte(p++);
        if (p > end) break; // cut by the pattern's end
        zolTrackerModule::Cell& c = pattern.cells[cell];
        c.note = static_cast<uint8_t>(value[0] <= zolTrackerModule::keyOff ? value[0] : 0);
        c.instrument = static_cast<uint8_t>(value[1] <= maxInstruments ? value[1] : 0);
        c.volume = static_cast<uint8_t>(value[2]);
        c.effect = static_cast<uint8_t>(value[3] <= highestEffect ? value[3] : 0);
        c.parameter = static_cast<uint8_t>(value[3] <= highestEffect ? value[4] : 0);
    }
}

// An envelope: twelve (tick, value) points, the count at countAt and the sustain, loop start
// and loop end points from pointsAt on; type's bits switch it, its sustain and its loop on.
void readEnvelope(const zolTrackerImage& header, size_t points, size_t countAt, size_t pointsAt, unsigned int type,
                  zolTrackerModule::Envelope& e) {
    e.count = header.byte(countAt) < 12 ? header.byte(countAt) : 12;
    for (unsigned int i = 0; i < 12; ++i) {
        e.points[i].tick = static_cast<uint16_t>(header.word(points + 4 * i));
        const unsigned int value = header.word(points + 4 * i + 2);
        e.points[i].value = static_cast<uint8_t>(value < highestVolume ? value : highestVolume);
    }
    const unsigned int last = e.count ? e.count - 1 : 0;
    const unsigned int sustain = header.byte(pointsAt), loopStart = header.byte(pointsAt + 1),
                       loopEnd = header.byte(pointsAt + 2);
    e.sustain = sustain < last ? sustain : last;
    e.loopStart = loopStart < last ? loopStart : last;
    e.loopEnd = loopEnd < last ? loopEnd : last;
    e.on = (type & 1) && e.count > 0;
    e.sustainOn = (type & 2) != 0;
    e.loopOn = (type & 4) != 0;
}

// The sample's frames from its delta-coded bytes; a ping-pong loop is unrolled.
void readSampleData(const zolTrackerImage& image, size_t at, uint32_t bytes, zolTrackerModule::Sample& s) {
    const size_t present = at < image.size ? image.size - at : 0;
    const size_t frameBytes = s.sixteenBit ? 2 : 1;
    const size_t frames = (bytes < present ? bytes : present) / frameBytes;
    const size_t kept = s.loopFrames ? s.loopStart + s.loopFrames : frames;
    const size_t stored = kept < frames ? kept : frames;
    if (stored < kept) { // the loop was cut by the image's end
        s.loopFrames = stored > s.loopStart ? static_cast<uint32_t>(stored - s.loopStart) : 0;
        if (s.loopFrames == 0) {
            s.loopStart = 0;
            s.pingPong = false;
        }
    }
    s.frames.resize(stored + (s.pingPong ? s.loopFrames : 0));
    int old = 0;
    for (size_t i = 0; i < stored; ++i) {
        if (s.sixteenBit) {
            old = static_cast<int16_t>(old + static_cast<int16_t>(image.word(at + 2 * i)));
            s.frames[i] = static_cast<int16_t>(old);
        } else {
            old = static_cast<int8_t>(old + static_cast<int8_t>(image.byte(at + i)));
            s.frames[i] = static_cast<int16_t>(old * 256);
        }
    }
    if (s.pingPong) {
        for (uint32_t i = 0; i < s.loopFrames; ++i) s.frames[stored + i] = s.frames[stored - 1 - i];
        s.loopFrames *= 2;
    }
}

// One instrument at at; at moves past its headers and data.
int readInstrument(const zolTrackerImage& image, size_t& at, zolTrackerModule::Instrument& instrument) {
    const size_t size = image.dword(at);
    const size_t available = at < image.size ? image.size - at : 0;
    const zolTrackerImage header{image.data + (at < image.size ? at : image.size), size < available ? size : available};
    header.name(4, 22, instrument.name);
    const unsigned int samples = header.word(27);
    if (samples > maxSamples) return ZOL_ERROR_MALFORMED;
    size_t next = at + size;
    if (samples > 0) {
        for (unsigned int n = 0; n < 96; ++n) {
            const unsigned int sample = header.byte(33 + n);
            instrument.sampleOfNote[n] = static_cast<uint8_t>(sample < samples ? sample : 0);
        }
        readEnvelope(header, 129, 225, 227, header.byte(233), instrument.volumeEnvelope);
        readEnvelope(header, 177, 226, 230, header.byte(234), instrument.panEnvelope);
        instrument.vibratoType = header.byte(235);
        instrument.vibratoSweep = header.byte(236);
        instrument.vibratoDepth = header.byte(237);
        instrument.vibratoRate = header.byte(238);
        instrument.fadeout = header.word(239);
    }
    if (!image.holds(next, sampleHeaderBytes * samples)) return ZOL_ERROR_MALFORMED;
    instrument.samples.resize(samples);
    uint32_t lengths[maxSamples];
    for (unsigned int k = 0; k < samples; ++k) {
        const size_t h = next + sampleHeaderBytes * k;
        zolTrackerModule::Sample& s = instrument.samples[k];
        lengths[k] = image.dword(h);
        const unsigned int type = image.byte(h + 14);
        s.sixteenBit = (type & sixteenBit) != 0;
        const uint32_t frameBytes = s.sixteenBit ? 2 : 1;
        const uint32_t frames = lengths[k] / frameBytes;
        const uint32_t loopStart = image.dword(h + 4) / frameBytes;
        uint32_t loopFrames = image.dword(h + 8) / frameBytes;
        if ((type & 3) && loopStart < frames && loopFrames > 0) {
            if (loopFrames > frames - loopStart) loopFrames = frames - loopStart;
            s.loopStart = loopStart;
            s.loopFrames = loopFrames;
            s.pingPong = (type & pingPongLoop) != 0;
        }
        s.volume = image.byte(h + 12) < highestVolume ? image.byte(h + 12) : highestVolume;
        s.finetune = static_cast<int8_t>(image.byte(h + 13));
        s.pan = image.byte(h + 15);
        s.relativeNote = static_cast<int8_t>(image.byte(h + 16));
        image.name(h + 18, 22, s.name);
    }
    next += sampleHeaderBytes * samples;
    for (unsigned int k = 0; k < samples; ++k) {
        readSampleData(image, next, lengths[k], instrument.samples[k]);
        next += lengths[k];
    }
    at = next;
    return ZOL_OK;
}
} // namespace

int zolLoadFastTracker2(const unsigned char* data, size_t size, zolTrackerModule& m) {
    const zolTrackerImage image{data, size};
    if (!image.holds(0, orderTableOffset) || memcmp(data, "Extended Module: ", 17) != 0) return ZOL_ERROR_UNSUPPORTED;
    m.version = image.word(58);
    if (m.version < 0x0102 || m.version > 0x0104) return ZOL_ERROR_UNSUPPORTED;
    const size_t headerSize = image.dword(headerSizeOffset);
    const unsigned int length = image.word(64), tracks = image.word(68), patternCount = image.word(70),
                       instrumentCount = image.word(72);
    if (headerSize < orderTableOffset - headerSizeOffset || !image.holds(headerSizeOffset, headerSize) || tracks == 0 ||
        tracks > zolTrackerModule::maxTracks || patternCount > maxPatterns || instrumentCount > maxInstruments)
        return ZOL_ERROR_MALFORMED;

    m.format = zolTrackerModule::Format::fastTracker2;
    image.name(17, 20, m.name);
    image.name(38, 20, m.tracker);
    m.tracks = tracks;
    m.linearFrequencies = (image.word(74) & 1) != 0;
    m.initialSpeed = image.word(76) ? image.word(76) : 6;
    m.initialTempo = image.word(78) ? image.word(78) : 125;
    for (unsigned int t = 0; t < tracks; ++t) m.trackPan[t] = 128;
    try {
        // Orders within the header; one naming a pattern not stored plays an empty one.
        const size_t ordersInHeader = headerSize - (orderTableOffset - headerSizeOffset);
        const unsigned int emptyPattern = patternCount;
        for (unsigned int i = 0; i < length && i < zolTrackerModule::maxOrders && i < ordersInHeader; ++i) {
            const unsigned int order = image.byte(orderTableOffset + i);
            m.orders.push_back(static_cast<uint16_t>(order < patternCount ? order : emptyPattern));
        }
        const unsigned int restart = image.word(66);
        m.restartOrder = restart < m.orders.size() ? restart : 0;
        m.patterns.resize(patternCount + 1);
        size_t at = headerSizeOffset + headerSize;
        for (unsigned int i = 0; i < patternCount; ++i) readPattern(image, at, tracks, m.patterns[i]);
        m.patterns[patternCount].cells.assign(64 * static_cast<size_t>(tracks), zolTrackerModule::Cell{0, 0, 0, 0, 0});
        m.instruments.resize(instrumentCount);
        for (unsigned int i = 0; i < instrumentCount && at < size; ++i)
            if (const int failed = readInstrument(image, at, m.instruments[i])) return failed;
    } catch (const std::bad_alloc&) {
        return ZOL_ERROR_NO_MEMORY;
    }
    return ZOL_OK;
}

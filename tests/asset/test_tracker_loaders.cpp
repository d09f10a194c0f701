// The XM and S3M loaders: the committed test modules against what xmp reports of them, small
// built modules for the sample codings and the damaged fields, and every module cut short.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asset/zolTrackerModule.hpp"
#include "zolConstants.h"
#include "zol.hpp"

namespace {

const std::string fixtures = std::string(ZOL_TRACKER_FIXTURES) + "/";

std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int load(const std::vector<unsigned char>& bytes, std::unique_ptr<zolTrackerModule>& module) {
    // An exact-size copy, so that the sanitizers see any read past the image.
    std::unique_ptr<unsigned char[]> image(new unsigned char[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) memcpy(image.get(), bytes.data(), bytes.size());
    return zolLoadTrackerModule(image.get(), bytes.size(), module);
}

// As `xmp --load-only NAME` reports them (xmp 4.1.0): channels, module length, patterns,
// instruments, samples. xmp counts an XM's patterns with the empty one that orders naming no
// stored pattern play, every order entry an S3M stores (the loader ends them at the first 255),
// and a sample for every S3M instrument (the loader keeps none for AdLib or empty ones).
struct Facts {
    const char* name;
    unsigned int tracks, length, patterns, instruments, samples;
};

const Facts facts[] = {
    {"AdlibZeroVolumeNote.s3m", 1, 2, 1, 1, 1},
    {"AmigaLimits.s3m", 2, 2, 1, 1, 1},
    {"ArpeggioClamp.xm", 2, 1, 2, 2, 2},
    {"BidiPrecision.xm", 2, 1, 2, 2, 2},
    {"DelayCombination.xm", 2, 1, 2, 1, 1},
    {"DelayVolume.xm", 2, 1, 2, 1, 1},
    {"E90.xm", 2, 1, 2, 2, 2},
    {"FineVol-LinkMem.xm", 2, 1, 2, 2, 2},
    {"FreqLimits.s3m", 1, 2, 1, 1, 1},
    {"LoopReset.s3m", 1, 4, 3, 1, 1},
    {"NOP.s3m", 1, 2, 1, 1, 1},
    {"NoCombinedSlidesOnFirstTick-Fast.s3m", 2, 2, 1, 2, 2},
    {"NoCombinedSlidesOnFirstTick-Normal.s3m", 2, 2, 1, 2, 2},
    {"NoteOffFade.xm", 2, 1, 2, 1, 1},
    {"OffsetPastSampleEnd.s3m", 2, 2, 1, 2, 2},
    {"OffsetRange.xm", 2, 1, 2, 3, 3},
    {"OxxMemory.s3m", 1, 2, 1, 1, 1},
    {"OxxMemoryWithRetrig.s3m", 2, 2, 1, 1, 1},
    {"PanMemory.xm", 2, 1, 2, 1, 1},
    {"PanMemory2.xm", 2, 1, 2, 2, 2},
    {"PanSlideMem.xm", 2, 1, 2, 2, 2},
    {"PanSustainRelease.xm", 2, 1, 2, 2, 2},
    {"ParamMemory.s3m", 2, 2, 2, 2, 2},
    {"PatLoop-Infinite.xm", 2, 1, 2, 2, 2},
    {"PatLoop-Overflow.xm", 2, 2, 3, 2, 2},
    {"PatLoop-Various.xm", 4, 8, 9, 3, 3},
    {"PatternDelay-NoteDelay.xm", 6, 1, 2, 1, 1},
    {"PatternDelaysRetrig.s3m", 5, 2, 1, 2, 2},
    {"PeriodLimit.s3m", 2, 2, 1, 1, 1},
    {"Pickup.xm", 2, 1, 2, 2, 2},
    {"Porta-LinkMem.xm", 2, 1, 2, 1, 1},
    {"Porta-LinkMem_old.xm", 2, 1, 2, 1, 1},
    {"PortaJustStoppedNote.xm", 2, 1, 2, 2, 2},
    {"PortaResetDirection.xm", 2, 1, 2, 2, 2},
    {"PortaSmpChange.s3m", 2, 2, 1, 3, 3},
    {"RetrigAfterNoteCut.s3m", 2, 2, 1, 2, 2},
    {"SamplePortaInInstrument.xm", 2, 1, 2, 3, 4},
    {"SetEnvPos.xm", 2, 1, 2, 3, 3},
    {"TonePortamentoWithAdlibNote.s3m", 2, 2, 1, 1, 1},
    {"TremorRecover.xm", 2, 1, 2, 2, 2},
    {"VibratoTypeChange.s3m", 2, 2, 1, 2, 2},
    {"delay2.xm", 2, 1, 2, 2, 2},
    {"envretrig.xm", 2, 1, 2, 2, 2},
    {"pathead.xm", 2, 1, 2, 1, 1},
    {"weirdloop.s3m", 2, 2, 1, 5, 5},
};

bool isXm(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".xm") == 0; }

TEST(TrackerLoaders, TestModulesAsXmpReadsThem) {
    for (const Facts& f : facts) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<zolTrackerModule> m;
        ASSERT_EQ(load(readAll(fixtures + f.name), m), ZOL_OK);
        const bool xm = isXm(f.name);
        EXPECT_EQ(m->format, xm ? zolTrackerModule::Format::fastTracker2 : zolTrackerModule::Format::screamTracker3);
        EXPECT_EQ(m->tracks, f.tracks);
        EXPECT_EQ(m->patterns.size() - (xm ? 0 : 1), f.patterns);
        EXPECT_EQ(m->instruments.size(), f.instruments);
        if (xm) {
            EXPECT_EQ(m->orders.size(), f.length);
            EXPECT_EQ(m->sampleCount(), f.samples);
        } else {
            EXPECT_LE(m->orders.size(), f.length);
            EXPECT_LE(m->sampleCount(), f.samples);
        }
        for (const zolTrackerModule::Pattern& p : m->patterns) EXPECT_EQ(p.cells.size(), size_t(p.rows) * m->tracks);
        for (const zolTrackerModule::Instrument& instrument : m->instruments)
            for (const zolTrackerModule::Sample& s : instrument.samples) {
                EXPECT_LE(size_t(s.loopStart) + s.loopFrames, s.frames.size());
                EXPECT_LE(s.volume, 64u);
            }
    }
}

// Every module cut at many lengths loads or is refused as malformed, and never keeps more
// sample frames than the whole module has.
TEST(TrackerLoaders, CutModulesStayInsideTheirImage) {
    for (const Facts& f : facts) {
        SCOPED_TRACE(f.name);
        const std::vector<unsigned char> whole = readAll(fixtures + f.name);
        std::unique_ptr<zolTrackerModule> full;
        ASSERT_EQ(load(whole, full), ZOL_OK);
        size_t fullFrames = 0;
        for (const auto& instrument : full->instruments)
            for (const auto& s : instrument.samples) fullFrames += s.frames.size();
        for (size_t cut = 0; cut < whole.size(); cut += 1 + whole.size() / 97) {
            const std::vector<unsigned char> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
            std::unique_ptr<zolTrackerModule> m;
            const int result = load(part, m);
            ASSERT_TRUE(result == ZOL_OK || result == ZOL_ERROR_MALFORMED || result == ZOL_ERROR_UNSUPPORTED) << cut;
            if (result != ZOL_OK) continue;
            size_t frames = 0;
            for (const auto& instrument : m->instruments)
                for (const auto& s : instrument.samples) frames += s.frames.size();
            EXPECT_LE(frames, fullFrames) << cut;
        }
    }
}

void put16(std::vector<unsigned char>& b, size_t at, unsigned int v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// An XM of one pattern (one row: a note on track 0) and one instrument of one sample whose
// data bytes are given as stored (delta-coded).
const unsigned char fourDeltas[] = {1, 1, 1, 0xFE};

struct XmSpec {
    unsigned int version = 0x0104, tracks = 2, samples = 1, type = 0, rows = 1;
    uint32_t loopStart = 0, loopLength = 0;
    std::vector<unsigned char> data = std::vector<unsigned char>(fourDeltas, fourDeltas + sizeof fourDeltas);
};

std::vector<unsigned char> buildXm(const XmSpec& spec) {
    std::vector<unsigned char> b(60 + 276);
    memcpy(b.data(), "Extended Module: ", 17);
    memcpy(b.data() + 17, "built", 5);
    b[37] = 0x1A;
    put16(b, 58, spec.version);
    put32(b, 60, 276);
    put16(b, 64, 1);
    put16(b, 68, spec.tracks);
    put16(b, 70, 1);
    put16(b, 72, 1);
    put16(b, 76, 6);
    put16(b, 78, 125);
    const unsigned char cells[] = {0x81, 49}; // C-4 on track 0, the rest empty
    const size_t pattern = b.size();
    b.resize(pattern + 9);
    put32(b, pattern, 9);
    put16(b, pattern + 5, spec.rows);
    put16(b, pattern + 7, sizeof cells + spec.tracks - 1);
    b.insert(b.end(), cells, cells + sizeof cells);
    b.insert(b.end(), spec.tracks - 1, 0x80);
    const size_t instrument = b.size();
    b.resize(instrument + 263);
    put32(b, instrument, 263);
    put16(b, instrument + 27, spec.samples);
    put32(b, instrument + 29, 40);
    put16(b, instrument + 239, 0x100);
    for (unsigned int k = 0; k < spec.samples; ++k) {
        const size_t h = b.size();
        b.resize(h + 40);
        put32(b, h, static_cast<uint32_t>(spec.data.size()));
        put32(b, h + 4, spec.loopStart);
        put32(b, h + 8, spec.loopLength);
        b[h + 12] = 48;
        b[h + 14] = static_cast<unsigned char>(spec.type);
    }
    for (unsigned int k = 0; k < spec.samples; ++k) b.insert(b.end(), spec.data.begin(), spec.data.end());
    return b;
}

TEST(TrackerLoaders, XmSampleCodings) {
    struct Case {
        const char* what;
        XmSpec spec;
        std::vector<int16_t> frames;
        uint32_t loopStart, loopFrames;
    };
    XmSpec eight;
    XmSpec sixteen;
    sixteen.type = 16;
    sixteen.data = {0x00, 0x01, 0x00, 0x01, 0x00, 0xFE};
    XmSpec forward = eight;
    forward.type = 1;
    forward.loopStart = 1;
    forward.loopLength = 2;
    XmSpec pingPong = forward;
    pingPong.type = 2;
    XmSpec overlong = forward;
    overlong.loopLength = 100;
    const Case cases[] = {
        {"8-bit deltas", eight, {256, 512, 768, 256}, 0, 0},
        {"16-bit deltas", sixteen, {256, 512, 0}, 0, 0},
        // A loop keeps its frames and none after it: they are never heard.
        {"forward loop", forward, {256, 512, 768}, 1, 2},
        {"ping-pong loop unrolled", pingPong, {256, 512, 768, 768, 512}, 1, 4},
        {"loop past the end is cut", overlong, {256, 512, 768, 256}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<zolTrackerModule> m;
        ASSERT_EQ(load(buildXm(c.spec), m), ZOL_OK);
        ASSERT_EQ(m->instruments.size(), 1u);
        ASSERT_EQ(m->instruments[0].samples.size(), 1u);
        const zolTrackerModule::Sample& s = m->instruments[0].samples[0];
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_EQ(s.loopStart, c.loopStart);
        EXPECT_EQ(s.loopFrames, c.loopFrames);
        EXPECT_EQ(s.volume, 48u);
        EXPECT_EQ(m->instruments[0].fadeout, 0x100u);
        EXPECT_EQ(m->patterns[0].at(0, 0, m->tracks).note, 49);
        EXPECT_STREQ(m->name, "built");
    }
}

TEST(TrackerLoaders, DamagedXmFields) {
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
        int result;
    };
    XmSpec tooManyTracks;
    tooManyTracks.tracks = 33;
    XmSpec tooManySamples;
    tooManySamples.samples = 17;
    XmSpec newer;
    newer.version = 0x0105;
    std::vector<unsigned char> hugeHeader = buildXm(XmSpec());
    put32(hugeHeader, 60, 0xFFFFFFF0u);
    std::vector<unsigned char> hugePattern = buildXm(XmSpec());
    put32(hugePattern, 336, 0xFFFFFFF0u); // the pattern's header length: its data lies past the image
    std::vector<unsigned char> hugeSample = buildXm(XmSpec());
    put32(hugeSample, hugeSample.size() - 4 - 40, 0xFFFFFFFFu);
    std::vector<unsigned char> lowerCase = buildXm(XmSpec());
    lowerCase[9] = 'm';
    const Case cases[] = {
        {"33 tracks", buildXm(tooManyTracks), ZOL_ERROR_MALFORMED},
        {"17 samples in an instrument", buildXm(tooManySamples), ZOL_ERROR_MALFORMED},
        {"version 0x0105", buildXm(newer), ZOL_ERROR_UNSUPPORTED},
        {"header size past the image", hugeHeader, ZOL_ERROR_MALFORMED},
        {"\"Extended module\"", lowerCase, ZOL_ERROR_UNSUPPORTED},
        {"pattern data past the image", hugePattern, ZOL_OK},
        {"sample length past the image", hugeSample, ZOL_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<zolTrackerModule> m;
        EXPECT_EQ(load(c.image, m), c.result);
        EXPECT_EQ(m != nullptr, c.result == ZOL_OK);
    }
    std::unique_ptr<zolTrackerModule> m;
    // A loop that starts past the data the image still holds is no loop.
    XmSpec lateLoop;
    lateLoop.type = 2;
    lateLoop.loopStart = 3;
    lateLoop.loopLength = 1;
    std::vector<unsigned char> cutLoop = buildXm(lateLoop);
    cutLoop.resize(cutLoop.size() - 2);
    ASSERT_EQ(load(cutLoop, m), ZOL_OK);
    EXPECT_EQ(m->instruments[0].samples[0].frames.size(), 2u);
    EXPECT_EQ(m->instruments[0].samples[0].loopStart, 0u);
    EXPECT_EQ(m->instruments[0].samples[0].loopFrames, 0u);
    ASSERT_EQ(load(hugeSample, m), ZOL_OK);
    EXPECT_EQ(m->instruments[0].samples[0].frames.size(), 4u);
    // A ping-pong loop as long as its huge header says is unrolled only over the data there is.
    XmSpec hugeLoop;
    hugeLoop.type = 2;
    hugeLoop.loopStart = 1;
    hugeLoop.loopLength = 0xFFFFFF00u;
    std::vector<unsigned char> hugePingPong = buildXm(hugeLoop);
    put32(hugePingPong, hugePingPong.size() - 4 - 40, 0xFFFFFFFFu);
    ASSERT_EQ(load(hugePingPong, m), ZOL_OK);
    EXPECT_EQ(m->instruments[0].samples[0].frames.size(), 4u + 3u);
    EXPECT_EQ(m->instruments[0].samples[0].loopFrames, 6u);
    ASSERT_EQ(load(hugePattern, m), ZOL_OK);
    EXPECT_EQ(m->patterns[0].at(0, 0, m->tracks).note, 0);
}

// An S3M of one instrument with four sample frames and one pattern holding one cell.
std::vector<unsigned char> buildS3m(unsigned int formatVersion, unsigned int sampleFlags,
                                    const std::vector<unsigned char>& data) {
    std::vector<unsigned char> b(0x60 + 2 + 2 + 2, 0);
    memcpy(b.data(), "built", 5);
    b[0x1C] = 0x1A;
    b[0x1D] = 16;
    put16(b, 0x20, 2);
    put16(b, 0x22, 1);
    put16(b, 0x24, 1);
    put16(b, 0x28, 0x1320);
    put16(b, 0x2A, formatVersion);
    memcpy(b.data() + 0x2C, "SCRM", 4);
    b[0x30] = 64;
    b[0x31] = 6;
    b[0x32] = 125;
    b[0x33] = 0x80 | 48;
    memset(b.data() + 0x40, 255, 32);
    b[0x40] = 0;  // left
    b[0x41] = 8;  // right
    b[0x42] = 16; // AdLib
    b[0x60] = 0;
    b[0x61] = 255;
    b.resize(0x70, 0);
    put16(b, 0x62, 0x70 / 16);
    const size_t instrument = 0x70;
    b.resize(instrument + 0x50, 0);
    b[instrument] = 1;
    b[instrument + 0x1C] = 40;
    b[instrument + 0x1F] = static_cast<unsigned char>(sampleFlags);
    put32(b, instrument + 0x20, 8363);
    const unsigned int frameBytes = sampleFlags & 4 ? 2 : 1;
    put32(b, instrument + 0x10, static_cast<uint32_t>(data.size() / frameBytes));
    put32(b, instrument + 0x14, 1);
    put32(b, instrument + 0x18, 3);
    memcpy(b.data() + instrument + 0x4C, "SCRS", 4);
    const size_t pattern = b.size();
    put16(b, 0x64, static_cast<unsigned int>(pattern / 16));
    const unsigned char cells[] = {0x21 | 0x40 | 0x80, 0x40, 1, 33, 1, 0x20, 0};
    b.resize(pattern + 2);
    put16(b, pattern, sizeof cells + 2);
    b.insert(b.end(), cells, cells + sizeof cells);
    b.resize((b.size() + 15) / 16 * 16, 0);
    const size_t samples = b.size();
    b[instrument + 0x0D] = static_cast<unsigned char>((samples / 16) >> 16);
    put16(b, instrument + 0x0E, static_cast<unsigned int>((samples / 16) & 0xFFFF));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(TrackerLoaders, S3mSamplesChannelsAndCells) {
    struct Case {
        const char* what;
        unsigned int formatVersion, flags;
        std::vector<unsigned char> data;
        std::vector<int16_t> frames;
        uint32_t loopFrames;
    };
    const Case cases[] = {
        {"8-bit signed", 1, 0, {0x01, 0x80, 0x7F, 0xFF}, {256, -32768, 32512, -256}, 0},
        {"8-bit unsigned, looped", 2, 1, {0x81, 0x00, 0xFF, 0x7F}, {256, -32768, 32512, -256}, 2},
        {"16-bit unsigned", 2, 4, {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x80}, {0, 32767, -32768, 1}, 0},
        {"16-bit signed, cut by the image", 1, 4 | 1, {0x00, 0x80, 0x01, 0x00, 0xFF}, {-32768, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<zolTrackerModule> m;
        ASSERT_EQ(load(buildS3m(c.formatVersion, c.flags, c.data), m), ZOL_OK);
        EXPECT_EQ(m->tracks, 3u);
        EXPECT_EQ(m->trackPan[0], 0x30u);
        EXPECT_EQ(m->trackPan[1], 0xC0u);
        EXPECT_TRUE(m->trackMuted[2]);
        EXPECT_EQ(m->orders.size(), 1u);
        EXPECT_EQ(m->masterVolume, 48u);
        EXPECT_TRUE(m->stereo);
        ASSERT_EQ(m->instruments.size(), 1u);
        ASSERT_EQ(m->instruments[0].samples.size(), 1u);
        const zolTrackerModule::Sample& s = m->instruments[0].samples[0];
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_EQ(s.loopStart, c.loopFrames ? 1u : 0u);
        EXPECT_EQ(s.loopFrames, c.loopFrames);
        EXPECT_EQ(s.volume, 40u);
        const zolTrackerModule::Cell cell = m->patterns[0].at(0, 1, m->tracks);
        EXPECT_EQ(cell.note, 4 * 12 + 1);
        EXPECT_EQ(cell.instrument, 1);
        EXPECT_EQ(cell.volume, 33 + 1);
        EXPECT_EQ(cell.effect, 1);
        EXPECT_EQ(cell.parameter, 0x20);
        EXPECT_STREQ(m->tracker, "Scream Tracker 3.20");
    }
}

TEST(TrackerLoaders, DamagedS3mFields) {
    std::vector<unsigned char> orders = buildS3m(1, 0, {1, 2, 3, 4});
    put16(orders, 0x20, 0xFFFF);
    std::vector<unsigned char> noChannels = buildS3m(1, 0, {1, 2, 3, 4});
    memset(noChannels.data() + 0x40, 255, 32);
    std::vector<unsigned char> farInstrument = buildS3m(1, 0, {1, 2, 3, 4});
    put16(farInstrument, 0x62, 0xFFFF);
    std::vector<unsigned char> farSample = buildS3m(1, 0, {1, 2, 3, 4});
    farSample[0x70 + 0x0D] = 0xFF;
    std::vector<unsigned char> badPattern = buildS3m(1, 0, {1, 2, 3, 4});
    put16(badPattern, 0x70 + 0x50, 0xFFFF); // packed length past the image
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
        int result;
        size_t frames;
    };
    const Case cases[] = {
        {"orders past the image", orders, ZOL_ERROR_MALFORMED, 0},
        {"no channel in use", noChannels, ZOL_ERROR_MALFORMED, 0},
        {"instrument past the image", farInstrument, ZOL_OK, 0},
        {"sample data past the image", farSample, ZOL_OK, 0},
        {"pattern length past the image", badPattern, ZOL_OK, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<zolTrackerModule> m;
        ASSERT_EQ(load(c.image, m), c.result);
        if (c.result != ZOL_OK) continue;
        ASSERT_EQ(m->instruments.size(), 1u);
        EXPECT_EQ(m->sampleCount() ? m->instruments[0].samples[0].frames.size() : 0u, c.frames);
    }
}

TEST(TrackerLoaders, NeitherFormatIsUnsupported) {
    std::unique_ptr<zolTrackerModule> m;
    EXPECT_EQ(load({}, m), ZOL_ERROR_UNSUPPORTED);
    EXPECT_EQ(load(std::vector<unsigned char>(2000, 0), m), ZOL_ERROR_UNSUPPORTED);
    EXPECT_EQ(m, nullptr);
}

// A position holds 64 rows an order: an XM pattern of 128 rows reports its later rows as row 63
// of its own order (they read as the next order before), and a position reaches orders past
// the 128 a MOD has.
TEST(TrackerLoaders, XmPositionsNameTheOrderPlaying) {
    XmSpec spec;
    spec.rows = 128;
    std::vector<unsigned char> image = buildXm(spec);
    const unsigned int orders = 200;
    put16(image, 64, orders); // every order plays pattern 0
    zolMusic music;
    ASSERT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);
    zolRenderDriver driver;
    zolSpeaker speaker;
    ASSERT_EQ(speaker.open(&driver, 8000, 16, true, 1, 0), ZOL_OK);
    zolChannel* channel = speaker.channel(speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL));
    ASSERT_NE(channel, nullptr);
    // 6 ticks a row at 125 BPM: 120 frames a tick at 8000 Hz, so 100 rows are 72,000 frames.
    std::vector<unsigned char> block(4 * 720);
    unsigned int highest = 0;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(driver.render(block.data(), static_cast<int>(block.size())), 0);
        EXPECT_EQ(channel->position() >> 6, 0u) << "block " << i;
        highest = std::max(highest, channel->position());
    }
    EXPECT_EQ(highest, 63u);
    channel->position(150 * 64 + 5);
    ASSERT_EQ(driver.render(block.data(), static_cast<int>(block.size())), 0);
    EXPECT_EQ(channel->position(), 150u * 64 + 5);
    channel->position(orders * 64);
    EXPECT_EQ(channel->position() >> 6, 150u);
    speaker.close();
}

} // namespace

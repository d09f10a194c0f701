// zolMusic: signatures, pattern count, settings and the memory loader.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "zol.hpp"
#include "zolModBuilder.hpp"
#include "zolTestAccess.hpp"

namespace {

struct SignatureCase {
    const char* bytes;
    unsigned int tracks;
};

TEST(MusicSignature, NamesTheTrackCount) {
    const SignatureCase cases[] = {
        {"M.K.", 4}, {"M!K!", 4}, {"MxKy", 4}, {"4CHN", 4},  {"6CHN", 6},  {"8CHN", 8},  {"16CH", 16},
        {"32CH", 32}, {"2CHN", 2}, {"99CH", 99}, {"0CHN", 0}, {"FLT4", 0}, {"FLT8", 0}, {"CD81", 0},
        {"OKTA", 0}, {"m.k.", 0}, {"6chn", 0},  {"xCHN", 0},  {"\0\0\0\0", 0}, {"\xff\xff\xff\xff", 0},
    };
    for (const SignatureCase& c : cases) EXPECT_EQ(zolTestAccess::translatePTSign(c.bytes), c.tracks) << c.bytes;
}

// A song of two patterns (orders 1, 0) on tracks tracks, each track's note on a row and at a
// period of its own in each pattern, on one looped sample.
std::vector<unsigned char> songOfTracks(unsigned int tracks, const char* signature) {
    ModSpec spec;
    spec.signature = signature;
    spec.tracks = tracks;
    spec.songLength = 2;
    spec.orders = {1, 0};
    spec.samples = {{32, 0, 64, 0, 32}};
    std::vector<unsigned char> image = buildMod(spec);
    const unsigned int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (unsigned int p = 0; p < 2; ++p)
        for (unsigned int t = 0; t < tracks; ++t)
            setCell(image, tracks, p, (t * 3 + p * 7 + 1) % 64, t, periods[t] * (p + 1), 1, 0, 0);
    return image;
}

// The same song with each 8-track pattern stored as two 4-track ones (Startrekker's FLT8): tracks
// 0-3 of every row, then tracks 4-7, and order entries naming the first of each pair.
std::vector<unsigned char> pairedPatterns(std::vector<unsigned char> plain, const char* signature) {
    std::vector<unsigned char> paired(plain);
    for (unsigned int p = 0; p < 2; ++p)
        for (unsigned int row = 0; row < 64; ++row)
            for (unsigned int t = 0; t < 8; ++t) {
                const size_t from = 1084 + ((p * 64 + row) * 8 + t) * 4;
                const size_t to = 1084 + p * 2048 + (t / 4) * 1024 + (row * 4 + t % 4) * 4;
                memcpy(&paired[to], &plain[from], 4);
            }
    for (size_t i = 952; i < 952 + 128; ++i) paired[i] = static_cast<unsigned char>(paired[i] * 2);
    memcpy(&paired[1080], signature, 4);
    return paired;
}

// One pass as the replay renders it, at 11025 Hz stereo.
std::vector<unsigned char> renderedPass(std::vector<unsigned char> image) {
    zolRenderDriver driver;
    zolSpeaker speaker;
    zolMusic music;
    std::vector<unsigned char> out;
    if (speaker.open(&driver, 11025, 16, true, 1, 0) != ZOL_OK ||
        music.load(image.data(), static_cast<unsigned int>(image.size()), 0) != ZOL_OK)
        return out;
    const int number = speaker.playMusic(&music, ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE);
    if (number < 0) return out;
    std::vector<unsigned char> block(4096);
    while (speaker.channel(number)->playing() && out.size() < 4 * 11025 * 60) {
        driver.render(block.data(), static_cast<int>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// Other trackers' signatures on ProTracker's cells load by the track count they name and play
// as the MOD of the same tracks and cells does (openmpt123 0.6.9 renders area5-game.mod under
// OKTA, OCTA and CD81 sample for sample as under 8CHN, CD61 as 6CHN, and FLT8 and EXO8, their
// patterns paired, as the 8CHN module of the same cells; xmp 4.1.0 names FLT8 "Startrekker
// FLT8", 8 tracks, of the same duration).
TEST(MusicSignature, OtherTrackersModulesPlayAsTheirProTrackerTwins) {
    struct Case {
        const char* signature;
        unsigned int tracks;
        bool paired;
        const char* twin;
    };
    const Case cases[] = {
        {"OKTA", 8, false, "8CHN"}, {"OCTA", 8, false, "8CHN"}, {"CD81", 8, false, "8CHN"}, {"CD61", 6, false, "6CHN"},
        {"FLT8", 8, true, "8CHN"},  {"EXO8", 8, true, "8CHN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signature);
        const std::vector<unsigned char> twin = songOfTracks(c.tracks, c.twin);
        std::vector<unsigned char> image = songOfTracks(c.tracks, c.signature);
        if (c.paired) image = pairedPatterns(twin, c.signature);
        zolMusic music;
        ASSERT_EQ(ZOL_OK, music.load(image.data(), static_cast<unsigned int>(image.size()), 0));
        EXPECT_EQ(c.tracks, music.tracks());
        EXPECT_EQ(2u, music.patterns());
        const std::vector<unsigned char> expected = renderedPass(twin);
        EXPECT_GT(expected.size(), 4u * 11025 * 10); // the two patterns' 15.4 s
        EXPECT_EQ(expected, renderedPass(image));
    }
    // Read as an 8CHN module, paired patterns play other cells: the case above sees the layout.
    EXPECT_NE(renderedPass(songOfTracks(8, "8CHN")), renderedPass(pairedPatterns(songOfTracks(8, "8CHN"), "8CHN")));
}

struct PatternCase {
    unsigned int songLength;
    std::vector<unsigned int> orders;
    unsigned int patterns;
};

TEST(MusicPatternCount, IsTheHighestPatternOfTheSongPlusOne) {
    std::vector<unsigned int> fullTable(128, 3);
    fullTable[127] = 9;
    const PatternCase cases[] = {
        {0, {5}, 1},                // no song: one pattern
        {1, {0}, 1},
        {3, {2, 7, 1}, 8},
        {2, {0, 1, 40, 60}, 2},     // entries past the song length do not count
        {128, fullTable, 10},
        {255, fullTable, 10},       // a song length past the table scans its 128 entries only
    };
    for (const PatternCase& c : cases) {
        ModSpec spec;
        spec.songLength = c.songLength;
        spec.orders = c.orders;
        spec.patterns = 1;
        struct_ModHeader header;
        const std::vector<unsigned char> image = buildMod(spec);
        memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(zolTestAccess::getNumPattern(&header), c.patterns) << "song length " << c.songLength;
        zolMusic music;
        ASSERT_EQ(music.load(const_cast<unsigned char*>(image.data()), static_cast<unsigned int>(image.size()), 0), 0);
        EXPECT_EQ(music.patterns(), c.patterns);
        EXPECT_EQ(music.songLength(), c.songLength);
    }
}

TEST(MusicSettings, DefaultsClampsAndRateConversions) {
    zolMusic music;
    EXPECT_FALSE(music.loaded());
    EXPECT_EQ(music.volume(), 64u);
    EXPECT_EQ(music.pan(), 255u);
    EXPECT_EQ(music.speed(), 128u);
    EXPECT_EQ(music.frequency(), 44100u);
    EXPECT_FALSE(music.loop());
    music.volume(100);
    music.pan(300);
    EXPECT_EQ(music.volume(), 64u);
    EXPECT_EQ(music.pan(), 255u);

    const struct { unsigned int hz, speed; } fromFrequency[] = {{44100, 128}, {22050, 64}, {1000, 2}, {0, 0}};
    for (const auto& c : fromFrequency) {
        music.frequency(c.hz);
        EXPECT_EQ(music.frequency(), c.hz);
        EXPECT_EQ(music.speed(), c.speed) << c.hz;
    }
    const struct { unsigned int speed, hz; } fromSpeed[] = {{128, 44100}, {256, 88200}, {2, 689}, {0, 0}};
    for (const auto& c : fromSpeed) {
        music.speed(c.speed);
        EXPECT_EQ(music.speed(), c.speed);
        EXPECT_EQ(music.frequency(), c.hz) << c.speed;
    }
}

TEST(MusicMemoryLoad, ResetsRatesAndKeepsTheOtherSettings) {
    std::vector<unsigned char> image = buildMod(ModSpec());
    zolMusic music;
    music.frequency(22050);
    music.volume(10);
    music.pan(20);
    music.loop(true);
    ASSERT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), 0);
    EXPECT_EQ(music.frequency(), 44100u);
    EXPECT_EQ(music.speed(), 128u);
    EXPECT_EQ(music.volume(), 10u);
    EXPECT_EQ(music.pan(), 20u);
    EXPECT_TRUE(music.loop());
    EXPECT_EQ(music.tracks(), 4u);
}

TEST(MusicMemoryLoad, BorrowsWithoutTheCopyFlag) {
    std::vector<unsigned char> image = buildMod(ModSpec());
    zolMusic music;
    ASSERT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), 0);
    EXPECT_EQ(zolTestAccess::moduleData(music), image.data());
    EXPECT_EQ(zolTestAccess::moduleSize(music), image.size());
    EXPECT_FALSE(zolTestAccess::ownsData(music));
}

ModSpec twoOrdersOneSample() {
    ModSpec spec;
    spec.songLength = 2;
    spec.orders = {0, 1};
    spec.samples = {{1000, 0, 64, 0, 0}};
    return spec;
}

TEST(MusicMemoryLoad, CopiesTheModuleExtentWhateverTheSize) {
    std::vector<unsigned char> image = buildMod(twoOrdersOneSample());
    ASSERT_EQ(image.size(), 5132u);
    image.resize(6000, 0x5A); // trailing bytes that are not part of the module
    for (unsigned int size : {5132u, 6000u}) {
        zolMusic music;
        ASSERT_EQ(music.load(image.data(), size, ZOL_LOAD_COPY), 0);
        EXPECT_TRUE(zolTestAccess::ownsData(music));
        EXPECT_NE(zolTestAccess::moduleData(music), image.data());
        ASSERT_EQ(zolTestAccess::moduleSize(music), 5132u);
        EXPECT_EQ(memcmp(zolTestAccess::moduleData(music), image.data(), 5132), 0);
    }
}

TEST(MusicMemoryLoad, CopyOfATruncatedModuleZeroesTheMissingBytes) {
    const std::vector<unsigned char> whole = buildMod(twoOrdersOneSample());
    const unsigned int present = 4000; // the last sample is cut short
    // Only the present bytes exist, so ASan sees any read past them.
    std::vector<unsigned char> truncated(whole.begin(), whole.begin() + present);
    zolMusic music;
    ASSERT_EQ(music.load(truncated.data(), present, ZOL_LOAD_COPY), 0);
    ASSERT_EQ(zolTestAccess::moduleSize(music), 5132u);
    const unsigned char* copy = zolTestAccess::moduleData(music);
    EXPECT_EQ(memcmp(copy, whole.data(), present), 0);
    EXPECT_EQ(std::vector<unsigned char>(copy + present, copy + 5132), std::vector<unsigned char>(5132 - present, 0));
}

TEST(MusicMemoryLoad, ReadsAnImageAtAnOddAddress) {
    const std::vector<unsigned char> image = buildMod(twoOrdersOneSample());
    std::vector<unsigned char> shifted(1, 0);
    shifted.insert(shifted.end(), image.begin(), image.end());
    zolMusic music;
    ASSERT_EQ(music.load(shifted.data() + 1, static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY), 0);
    EXPECT_EQ(music.patterns(), 2u);
    ASSERT_EQ(music.load(shifted.data() + 1, static_cast<unsigned int>(image.size()), 0), 0);
    EXPECT_EQ(music.tracks(), 4u);
}

struct FailureCase {
    const char* what;
    std::vector<unsigned char> image;
    int size; // -1: the image's length
    unsigned int flags;
    int result;
};

TEST(MusicMemoryLoad, FailuresLeaveTheObjectUnloaded) {
    ModSpec flt4;
    flt4.signature = "FLT4";
    const std::vector<unsigned char> good = buildMod(ModSpec());
    const FailureCase cases[] = {
        {"unknown signature", buildMod(flt4), -1, 0, ZOL_ERROR_UNSUPPORTED},
        {"unknown signature, copied", buildMod(flt4), -1, ZOL_LOAD_COPY, ZOL_ERROR_UNSUPPORTED},
        {"shorter than the header", std::vector<unsigned char>(good.begin(), good.begin() + 1083), 1083, 0,
         ZOL_ERROR_MALFORMED},
        {"size below the header", good, 1000, ZOL_LOAD_COPY, ZOL_ERROR_MALFORMED},
        {"size 0", good, 0, 0, ZOL_ERROR_MALFORMED},
    };
    for (const FailureCase& c : cases) {
        const std::vector<unsigned char> earlier = buildMod(ModSpec());
        zolMusic music;
        ASSERT_EQ(music.load(const_cast<unsigned char*>(earlier.data()), static_cast<unsigned int>(earlier.size()),
                             ZOL_LOAD_COPY), 0);
        std::vector<unsigned char> image = c.image;
        const unsigned int size = c.size < 0 ? static_cast<unsigned int>(image.size()) : static_cast<unsigned int>(c.size);
        EXPECT_EQ(music.load(image.data(), size, c.flags), c.result) << c.what;
        EXPECT_FALSE(music.loaded()) << c.what; // the owned earlier image is freed (ASan checks leaks)
        EXPECT_EQ(music.tracks(), 0u);
    }
    zolMusic music;
    EXPECT_EQ(music.load(static_cast<void*>(nullptr), 5000, ZOL_LOAD_COPY), ZOL_ERROR_NO_MEMORY);
    EXPECT_FALSE(music.loaded());
}

} // namespace

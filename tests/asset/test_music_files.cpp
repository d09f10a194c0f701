// zolMusic's file loader, and the committed fixtures against what other players report.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zolModFixtures.hpp"
#include "zolTestAccess.hpp"

namespace {

std::string writeTemp(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = ::testing::TempDir() + "zol_music_" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::vector<unsigned char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FileCase {
    const char* name;
    std::vector<unsigned char> bytes;
    int result;
    unsigned int tracks;
};

TEST(MusicFileLoad, ResultsAndTrackCounts) {
    ModSpec flt4;
    flt4.signature = "FLT4";
    const std::vector<unsigned char> mk = buildMod(ModSpec());
    ModSpec thirtyTwo;
    thirtyTwo.signature = "32CH";
    thirtyTwo.tracks = 32;
    ModSpec ninetyNine;
    ninetyNine.signature = "99CH";
    ninetyNine.tracks = 99;
    const FileCase cases[] = {
        {"mk.mod", mk, ZOL_OK, 4},
        {"32ch.mod", buildMod(thirtyTwo), ZOL_OK, 32},
        {"99ch.mod", buildMod(ninetyNine), ZOL_OK, 99},
        {"flt4.mod", buildMod(flt4), ZOL_ERROR_UNSUPPORTED, 0},
        {"empty.mod", {}, ZOL_ERROR_MALFORMED, 0},
        {"header_only_part.mod", std::vector<unsigned char>(mk.begin(), mk.begin() + 1083), ZOL_ERROR_MALFORMED, 0},
    };
    for (const FileCase& c : cases) {
        const std::string path = writeTemp(c.name, c.bytes);
        zolMusic music;
        EXPECT_EQ(music.load(path.c_str(), 0), c.result) << c.name;
        EXPECT_EQ(music.loaded(), c.result == ZOL_OK) << c.name;
        EXPECT_EQ(music.tracks(), c.tracks) << c.name;
        if (c.result == ZOL_OK) {
            EXPECT_TRUE(zolTestAccess::ownsData(music));
            EXPECT_EQ(zolTestAccess::moduleSize(music), c.bytes.size());
        }
        remove(path.c_str());
    }
}

TEST(MusicFileLoad, PathsThatNameNoFile) {
    zolMusic music;
    EXPECT_EQ(music.load("/nonexistent/zol/none.mod", 0), ZOL_ERROR_NOT_FOUND);
    EXPECT_EQ(music.load(L"/nonexistent/zol/none.mod", 0), ZOL_ERROR_NOT_FOUND);
    EXPECT_EQ(music.load("\xC3(", 0), ZOL_ERROR_NOT_FOUND); // not UTF-8
    EXPECT_EQ(music.load(std::string(600, 'a').c_str(), 0), ZOL_ERROR_NOT_FOUND);
    EXPECT_FALSE(music.loaded());
}

TEST(MusicFileLoad, WidePathAndAFailedReloadFreesTheEarlierImage) {
    const std::string path = writeTemp("wide.mod", buildMod(ModSpec()));
    const std::wstring wide(path.begin(), path.end());
    zolMusic music;
    ASSERT_EQ(music.load(wide.c_str(), 0), ZOL_OK);
    EXPECT_EQ(music.tracks(), 4u);
    EXPECT_EQ(music.load("/nonexistent/zol/none.mod", 0), ZOL_ERROR_NOT_FOUND);
    EXPECT_FALSE(music.loaded()); // ASan reports the earlier image if it leaked
    remove(path.c_str());
}

// The number after "key" and the colon on the first line that starts with key.
unsigned int reported(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) == 0) return static_cast<unsigned int>(atoi(line.substr(line.find(':') + 1).c_str()));
    }
    ADD_FAILURE() << key << " missing in " << file;
    return 0;
}

TEST(MusicFixtures, WriterStillProducesTheCommittedBytes) {
    for (const ModFixture& fixture : modFixtures())
        EXPECT_EQ(readAll(std::string(ZOL_MUSIC_FIXTURES "/") + fixture.file), buildMod(fixture.spec)) << fixture.file;
}

TEST(MusicFixtures, CountsAgreeWithOpenmptAndXmp) {
    for (const ModFixture& fixture : modFixtures()) {
        const std::string base = std::string(ZOL_MUSIC_FIXTURES "/") + fixture.file;
        const std::string stem = base.substr(0, base.size() - 4);
        zolMusic music;
        ASSERT_EQ(music.load(base.c_str(), 0), ZOL_OK) << fixture.file;
        const std::string openmpt = stem + ".openmpt123.txt";
        const std::string xmp = stem + ".xmp.txt";
        EXPECT_EQ(music.tracks(), reported(openmpt, "Channels")) << fixture.file;
        EXPECT_EQ(music.patterns(), reported(openmpt, "Patterns")) << fixture.file;
        EXPECT_EQ(music.songLength(), reported(openmpt, "Orders")) << fixture.file;
        EXPECT_EQ(music.tracks(), reported(xmp, "Channels")) << fixture.file;
        EXPECT_EQ(music.patterns(), reported(xmp, "Patterns")) << fixture.file;
        EXPECT_EQ(music.songLength(), reported(xmp, "Module length")) << fixture.file;
    }
}

} // namespace

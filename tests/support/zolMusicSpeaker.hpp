// A speaker with two music and eight sound channels on a render driver, and module images
// borrowed by zolMusic objects for as long as a test runs.
#ifndef ZOL_TEST_MUSIC_SPEAKER_HPP
#define ZOL_TEST_MUSIC_SPEAKER_HPP

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "zolModBuilder.hpp"
#include "zolTestAccess.hpp"

class MusicSpeakerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(speaker.open(&driver, 22050, 16, true, 2, 8), ZOL_OK); }

    // Loads spec's image, kept alive by the test, into music without copying it.
    const unsigned char* borrow(zolMusic& music, const ModSpec& spec) {
        images.push_back(buildMod(spec));
        std::vector<unsigned char>& image = images.back();
        EXPECT_EQ(music.load(image.data(), static_cast<unsigned int>(image.size()), 0), ZOL_OK);
        return image.data();
    }

    zolMusicChannel& channel(unsigned int index) { return *zolTestAccess::musicChannel(speaker, index); }

    zolRenderDriver driver;
    zolSpeaker speaker;
    std::list<std::vector<unsigned char>> images;
};

#endif

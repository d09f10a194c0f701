// What both file loaders make of a name that is no regular file.
#include <gtest/gtest.h>

#include <string>

#include "zol.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct NotAFile {
    const char* what;
    std::string path;
};

TEST(AssetFiles, AFolderADeviceAndAPipeAreMalformedForBothLoaders) {
    const std::string fifo = ::testing::TempDir() + "zol_asset_fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // /dev/zero never ends and a pipe without a writer would block an ordinary open.
    const NotAFile cases[] = {{"folder", ZOL_SOUND_FIXTURES}, {"device", "/dev/zero"}, {"pipe", fifo}};
    for (const NotAFile& c : cases) {
        zolSound sound;
        EXPECT_EQ(ZOL_ERROR_MALFORMED, sound.load(c.path.c_str(), 0)) << c.what;
        zolMusic music;
        EXPECT_EQ(ZOL_ERROR_MALFORMED, music.load(c.path.c_str(), 0)) << c.what;
        EXPECT_FALSE(music.loaded()) << c.what;
    }
    unlink(fifo.c_str());
}
} // namespace
#endif

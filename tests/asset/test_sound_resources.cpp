// "WAVE" resources embedded by zol_add_resources, in this program and in a library it opens.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "soundTestSupport.hpp"

using soundTest::fixture;
using soundTest::readBytes;
using soundTest::samplesOf;

namespace {

zolModuleHandle open(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return static_cast<zolModuleHandle>(handle);
}

// The data body of a plain PCM fixture (fmt of 16 bytes, data at 36).
zolWave::Bytes pcmBody(const char* name) {
    const zolWave::Bytes file = readBytes(fixture(name));
    const size_t size = file[40] | (file[41] << 8) | (file[42] << 16);
    return zolWave::Bytes(file.begin() + 44, file.begin() + 44 + size);
}

TEST(ResourceLoader, FindsTheProgramsOwnResourcesById) {
    zolSound sound;
    ASSERT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 101, 0), 0);
    EXPECT_EQ(sound.bits(), 16u);
    EXPECT_EQ(samplesOf(sound), pcmBody("pcm16_mono.wav"));
    EXPECT_FALSE(zolTestAccess::ownsData(sound)); // PCM stays in the resource

    ASSERT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 102, 0), 0);
    EXPECT_EQ(sound.channels(), 2u);
    EXPECT_EQ(samplesOf(sound), readBytes(fixture("adpcm_ffmpeg_stereo.ffmpeg.s16")));
    EXPECT_TRUE(zolTestAccess::ownsData(sound)); // decoded

    // Resources of a second zol_add_resources call join the same module.
    ASSERT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 103, 0), 0);
    EXPECT_EQ(samplesOf(sound), readBytes(fixture("list_pad.ffmpeg.s16")));
}

TEST(ResourceLoader, DecodesACompressedResource) {
    zolSound sound;
    const int result = sound.load(static_cast<zolModuleHandle>(nullptr), 104, 0);
#ifdef ZOL_TEST_HAVE_FLAC
    ASSERT_EQ(result, 0);
    EXPECT_STREQ(sound.encodingName(), "FLAC");
    EXPECT_EQ(samplesOf(sound), readBytes(fixture("../codecs/flac_mono.flac.s16")));
    EXPECT_TRUE(zolTestAccess::ownsData(sound)); // decoded
    EXPECT_EQ(sound.loopStart(), 1000u);         // from the LOOPSTART and LOOPLENGTH tags
    EXPECT_EQ(sound.loopEnd(), 5000u);
#else
    EXPECT_EQ(result, ZOL_ERROR_UNSUPPORTED);
    EXPECT_STREQ(sound.refusal(), "built without FLAC");
#endif
}

TEST(ResourceLoader, TakesTheLow16BitsOfTheId) {
    zolSound sound;
    EXPECT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 0x10000ul + 101, 0), 0);
}

TEST(ResourceLoader, MissingIdsAndOtherTypesAreNotFound) {
    zolSound sound;
    ASSERT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 101, 0), 0);
    EXPECT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 999, 0), -200);
    EXPECT_FALSE(sound.loaded());
    EXPECT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 7, 0), -200); // a PTMOD, not a WAVE
    EXPECT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 201, 0), -200); // the library's
}

TEST(ResourceLoader, SearchesALibraryApartFromTheProgram) {
    zolModuleHandle library = open(ZOL_RESOURCE_LIBRARY);
    ASSERT_NE(library, nullptr);
    zolSound sound;
    ASSERT_EQ(sound.load(library, 201, 0), 0);
    EXPECT_EQ(sound.channels(), 2u);
    EXPECT_EQ(samplesOf(sound), pcmBody("pcm8_stereo.wav"));
    // Both modules have a WAVE 101; each handle names its own.
    ASSERT_EQ(sound.load(library, 101, 0), 0);
    EXPECT_EQ(sound.bits(), 8u);
    ASSERT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 101, 0), 0);
    EXPECT_EQ(sound.bits(), 16u);
    EXPECT_EQ(sound.load(library, 102, 0), -200);
    sound.load(static_cast<zolModuleHandle>(nullptr), 999, 0); // drop the reference before closing
    dlclose(library);
}

TEST(ResourceLoader, ALibraryWithoutResourcesHasNoneOfItsDependencys) {
    zolModuleHandle dependent = open(ZOL_RESOURCE_DEPENDENT);
    ASSERT_NE(dependent, nullptr);
    zolSound sound;
    EXPECT_EQ(sound.load(dependent, 201, 0), -200);
    dlclose(dependent);
}

} // namespace

// A stream finds the resources a sound finds, compressed or WAVE, and the same refusals.
TEST(ResourceLoader, StreamsOpenTheSameResources) {
    zolStream stream;
    zolSound sound;
    ASSERT_EQ(stream.load(static_cast<zolModuleHandle>(nullptr), 102), 0);
    ASSERT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 102, 0), 0);
    EXPECT_STREQ(stream.codec(), "WAVE");
    EXPECT_EQ(stream.length(), sound.frames());
    EXPECT_EQ(stream.channels(), 2u);
#ifdef ZOL_TEST_HAVE_FLAC
    ASSERT_EQ(stream.load(static_cast<zolModuleHandle>(nullptr), 0x10000ul + 104), 0);
    EXPECT_STREQ(stream.codec(), "FLAC");
    EXPECT_EQ(stream.loopStart(), 1000u);
    EXPECT_EQ(stream.loopEnd(), 5000u);
#endif
    EXPECT_EQ(stream.load(static_cast<zolModuleHandle>(nullptr), 999), -200);
    EXPECT_FALSE(stream.loaded());
    EXPECT_EQ(stream.load(static_cast<zolModuleHandle>(nullptr), 7), -200); // a PTMOD, not a WAVE
}

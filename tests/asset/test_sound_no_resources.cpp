// A program without resources of its own finds none, even when a library that has some
// is loaded into the global scope, where a plain symbol lookup would reach it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "soundTestSupport.hpp"

namespace {

TEST(ResourceLoader, TheMainProgramDoesNotBorrowAGlobalLibrarysResources) {
    void* library = dlopen(ZOL_RESOURCE_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << dlerror();
    zolSound sound;
    EXPECT_EQ(sound.load(static_cast<zolModuleHandle>(library), 201, 0), 0);
    EXPECT_EQ(sound.load(static_cast<zolModuleHandle>(nullptr), 201, 0), -200);
    dlclose(library);
}

} // namespace

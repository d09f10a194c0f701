// Fixture files, temporary files and exact-size images for the sound tests.
#ifndef ZOL_SOUND_TEST_SUPPORT_HPP
#define ZOL_SOUND_TEST_SUPPORT_HPP

#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#define ZOL_TEST_PROCESS_ID _getpid()
#else
#include <unistd.h>
#define ZOL_TEST_PROCESS_ID getpid()
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "zol.hpp"
#include "zolTestAccess.hpp"
#include "zolWaveImage.hpp"

namespace soundTest {

inline std::string fixture(const std::string& name) { return std::string(ZOL_SOUND_FIXTURES) + "/" + name; }

inline zolWave::Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return zolWave::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file holding bytes for as long as it is in scope. Named by process too: other builds
// may run the same tests at the same time.
struct TempFile {
    TempFile(const std::string& name, const zolWave::Bytes& bytes)
        : path(::testing::TempDir() + "zol_sound_" + std::to_string(ZOL_TEST_PROCESS_ID) + "_" + name + ".wav") {
        // The name is UTF-8, as the loaders take it; on Windows a narrow name would be ANSI.
        std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::u8path(path), ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* c_str() const { return path.c_str(); }
    const std::string path;
};

// A heap block of exactly the image's size, so that any read past it trips AddressSanitizer.
struct ExactImage {
    explicit ExactImage(const zolWave::Bytes& image)
        : bytes(new unsigned char[image.empty() ? 1 : image.size()]), size(static_cast<unsigned int>(image.size())) {
        std::copy(image.begin(), image.end(), bytes.get());
    }
    std::unique_ptr<unsigned char[]> bytes;
    unsigned int size;
};

// Loads one image into one sound, first from an exact-size block, then from a file of the same
// bytes: both give the expected result, and the sound counts as loaded only when that is 0.
inline void expectLoadFromMemoryAndFile(const std::string& name, const zolWave::Bytes& wave, int result) {
    ExactImage exact(wave);
    zolSound sound;
    EXPECT_EQ(sound.load(exact.bytes.get(), exact.size, 0), result) << name << " from memory";
    EXPECT_EQ(sound.loaded(), result == 0) << name << " from memory";
    EXPECT_EQ(sound.load(TempFile(name, wave).c_str(), 0), result) << name << " from a file";
    EXPECT_EQ(sound.loaded(), result == 0) << name << " from a file";
}

// The loaded samples as bytes: frames x channels x bytes per sample.
inline zolWave::Bytes samplesOf(const zolSound& sound) {
    const unsigned char* data = zolTestAccess::sampleData(sound);
    const size_t count = static_cast<size_t>(sound.frames()) * sound.channels() * (sound.bits() / 8);
    return data ? zolWave::Bytes(data, data + count) : zolWave::Bytes();
}

} // namespace soundTest

#endif

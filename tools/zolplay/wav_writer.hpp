// Writes PCM blocks into a RIFF WAVE file; the sizes in the header are filled in by finish().
#ifndef ZOLPLAY_WAV_WRITER_HPP
#define ZOLPLAY_WAV_WRITER_HPP

#include <stdint.h>
#include <stdio.h>

#include <string>

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file with a header for the format; false with errno set on failure.
    bool open(const std::string& filePath, unsigned int rate, unsigned int bits, unsigned int channels);
    bool isOpen() const { return file != nullptr; }
    bool write(const unsigned char* bytes, size_t count);
    // Patches the chunk sizes and closes the file; false when the file could not be completed.
    bool finish();
    // Closes the file and deletes it.
    void discard();

private:
    std::string path;
    FILE* file = nullptr;
    uint64_t dataBytes = 0;
    bool failed = false;
};

#endif

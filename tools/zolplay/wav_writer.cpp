#include "wav_writer.hpp"

#include <errno.h>

namespace {

void putLe16(unsigned char* p, unsigned int v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void putLe32(unsigned char* p, uint32_t v) {
    putLe16(p, v & 0xFFFF);
    putLe16(p + 2, v >> 16);
}

const unsigned int headerBytes = 44;
// The data chunk's size field is 32 bits, and the RIFF size adds 36 to it.
const uint64_t maxDataBytes = 0xFFFFFFFFull - 36 - 1;

} // namespace

WavWriter::~WavWriter() {
    if (file) fclose(file);
}

bool WavWriter::open(const std::string& filePath, unsigned int rate, unsigned int bits, unsigned int channels) {
    file = fopen(filePath.c_str(), "wb");
    if (!file) return false;
    path = filePath;
    const unsigned int blockAlign = channels * bits / 8;
    unsigned char header[headerBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                         'f', 'm', 't', ' ', 16, 0, 0, 0};
    putLe16(header + 20, 1); // PCM
    putLe16(header + 22, channels);
    putLe32(header + 24, rate);
    putLe32(header + 28, rate * blockAlign);
    putLe16(header + 32, blockAlign);
    putLe16(header + 34, bits);
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    dataBytes = 0;
    failed = fwrite(header, 1, headerBytes, file) != headerBytes;
    return !failed;
}

bool WavWriter::write(const unsigned char* bytes, size_t count) {
    if (!file || failed) return false;
    if (dataBytes + count > maxDataBytes) {
        errno = EFBIG; // a WAVE file ends at 4 GiB
        failed = true;
        return false;
    }
    if (fwrite(bytes, 1, count, file) != count) {
        failed = true;
        return false;
    }
    dataBytes += count;
    return true;
}

bool WavWriter::finish() {
    if (!file) return false;
    bool ok = !failed;
    // A RIFF chunk of odd size is followed by one pad byte that its size does not count.
    if (ok && (dataBytes & 1)) ok = fputc(0, file) != EOF;
    unsigned char size[4];
    putLe32(size, static_cast<uint32_t>(36 + dataBytes + (dataBytes & 1)));
    ok = ok && fseek(file, 4, SEEK_SET) == 0 && fwrite(size, 1, 4, file) == 4;
    putLe32(size, static_cast<uint32_t>(dataBytes));
    ok = ok && fseek(file, 40, SEEK_SET) == 0 && fwrite(size, 1, 4, file) == 4;
    ok = (fclose(file) == 0) && ok;
    file = nullptr;
    return ok;
}

void WavWriter::discard() {
    if (!file) return;
    fclose(file);
    file = nullptr;
    remove(path.c_str());
}

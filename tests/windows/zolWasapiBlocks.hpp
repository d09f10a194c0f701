// Four blocks of silence for a WASAPI device under test, written all at once; they live as
// long as this, which must outlive the device's use of them.
#ifndef ZOL_TEST_WASAPI_BLOCKS_HPP
#define ZOL_TEST_WASAPI_BLOCKS_HPP

#include <vector>

#include "platform/windows/zolWindowsDevice.hpp"

struct zolWasapiBlocks {
    explicit zolWasapiBlocks(unsigned int blockBytes) : bytes(blockBytes), data(4 * blockBytes) {}

    void writeAll(zolWaveDevice* device) {
        for (int i = 0; i < 4; ++i) {
            zolWaveBlockReset(&blocks[i], data.data() + i * bytes, bytes);
            device->write(&blocks[i]);
        }
    }

    unsigned int bytes;
    std::vector<unsigned char> data;
    zolWaveBlock blocks[4];
};

#endif

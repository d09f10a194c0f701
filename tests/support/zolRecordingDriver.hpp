// A driver for tests: keeps the callback and lets the test pull blocks, and records
// every call the speaker makes on it.
#ifndef ZOL_RECORDING_DRIVER_HPP
#define ZOL_RECORDING_DRIVER_HPP

#include <string>
#include <vector>

#include "zol.hpp"

class zolRecordingDriver : public zolDriver {
public:
    int open(const AudioSpec* s, unsigned int frames, AudioCallback cb, void* user) override {
        calls.push_back("open");
        if (s) spec = *s;
        bufferFrames = frames;
        callback = cb;
        userData = user;
        if (openResult == 0) opened = true;
        return openResult;
    }
    int close() override {
        calls.push_back("close");
        const bool was = opened;
        opened = false;
        return was ? 0 : -3;
    }
    void enterCriticalSection() override { ++lockDepth; ++lockCount; }
    void leaveCriticalSection() override { --lockDepth; }
    void suspend() override { calls.push_back("suspend"); }
    void resume() override { calls.push_back("resume"); }

    // Mixes one block of bytes through the registered callback.
    std::vector<unsigned char> pull(int bytes) {
        std::vector<unsigned char> block(static_cast<size_t>(bytes), 0xEE);
        callback(userData, block.data(), bytes);
        return block;
    }

    int openResult = 0;
    bool opened = false;
    AudioSpec spec{};
    unsigned int bufferFrames = 0;
    AudioCallback callback = nullptr;
    void* userData = nullptr;
    int lockDepth = 0;
    int lockCount = 0;
    std::vector<std::string> calls;
};

#endif

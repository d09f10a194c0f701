// A refill callback for driver tests: fills each block with a pattern of its own number
// and keeps a copy of every block, its address and its size.
#ifndef ZOL_BLOCK_LOG_HPP
#define ZOL_BLOCK_LOG_HPP

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

struct zolBlockLog {
    struct Block {
        const unsigned char* address;
        std::vector<unsigned char> bytes;
    };

    static void callback(void* user, unsigned char* buffer, int byteCount) {
        zolBlockLog* log = static_cast<zolBlockLog*>(user);
        std::unique_lock<std::mutex> lock(log->mutex);
        log->gateOpen.wait(lock, [log] { return !log->gateClosed; });
        const size_t number = log->blocks.size();
        for (int i = 0; i < byteCount; ++i) buffer[i] = static_cast<unsigned char>(number * 37 + i * 11 + 1);
        log->blocks.push_back({buffer, std::vector<unsigned char>(buffer, buffer + byteCount)});
        log->grew.notify_all();
    }

    // True once count blocks were filled, within a generous limit.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return grew.wait_for(lock, std::chrono::seconds(10), [&] { return blocks.size() >= count; });
    }

    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return blocks.size();
    }

    // While closed, a callback waits at its start (holding the driver's lock).
    void closeGate() {
        std::lock_guard<std::mutex> lock(mutex);
        gateClosed = true;
    }
    void openGate() {
        std::lock_guard<std::mutex> lock(mutex);
        gateClosed = false;
        gateOpen.notify_all();
    }

    std::mutex mutex;
    std::condition_variable grew;
    std::condition_variable gateOpen;
    bool gateClosed = false;
    std::vector<Block> blocks;
};

#endif

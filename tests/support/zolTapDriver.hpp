// A driver for tests that plays through another driver and keeps a copy of every block
// the callback (the speaker's mixer) wrote, in the order written.
#ifndef ZOL_TAP_DRIVER_HPP
#define ZOL_TAP_DRIVER_HPP

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "zol.hpp"

class zolTapDriver : public zolDriver {
public:
    explicit zolTapDriver(zolDriver& inner) : inner(inner) {}

    int open(const AudioSpec* spec, unsigned int frames, AudioCallback cb, void* user) override {
        callback = cb;
        userData = user;
        return inner.open(spec, frames, &zolTapDriver::tap, this);
    }
    int close() override { return inner.close(); }
    void enterCriticalSection() override { inner.enterCriticalSection(); }
    void leaveCriticalSection() override { inner.leaveCriticalSection(); }
    void suspend() override { inner.suspend(); }
    void resume() override { inner.resume(); }

    // True once count blocks were mixed, within a generous limit.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return grew.wait_for(lock, std::chrono::seconds(10), [&] { return written.size() >= count; });
    }

    std::vector<std::vector<unsigned char>> blocks() {
        std::lock_guard<std::mutex> lock(mutex);
        return written;
    }

private:
    static void tap(void* user, unsigned char* buffer, int byteCount) {
        zolTapDriver* self = static_cast<zolTapDriver*>(user);
        self->callback(self->userData, buffer, byteCount);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->written.emplace_back(buffer, buffer + byteCount);
        self->grew.notify_all();
    }

    zolDriver& inner;
    AudioCallback callback = nullptr;
    void* userData = nullptr;
    std::mutex mutex;
    std::condition_variable grew;
    std::vector<std::vector<unsigned char>> written;
};

#endif

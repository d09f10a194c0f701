#include "asset/zolStreamRing.hpp"

#include <new>

bool zolStreamRing::allocate(unsigned int frames, unsigned int channels) {
    buffer.reset(new (std::nothrow) int16_t[static_cast<size_t>(frames) * channels]);
    frameCapacity = buffer ? frames : 0;
    channelCount = channels;
    restart(0);
    return buffer != nullptr;
}

void zolStreamRing::restart(uint64_t frame) {
    firstFrame = frame;
    written.store(frame, std::memory_order_relaxed);
    read.store(frame, std::memory_order_relaxed);
    ended.store(false, std::memory_order_relaxed);
}

int16_t* zolStreamRing::writeSpan(unsigned int* frames) {
    const uint64_t head = written.load(std::memory_order_relaxed);
    const uint64_t used = head - read.load(std::memory_order_acquire);
    const unsigned int at = frameCapacity ? static_cast<unsigned int>(head % frameCapacity) : 0;
    const unsigned int free = frameCapacity - static_cast<unsigned int>(used);
    const unsigned int toEnd = frameCapacity - at;
    *frames = free < toEnd ? free : toEnd;
    return buffer.get() + static_cast<size_t>(at) * channelCount;
}

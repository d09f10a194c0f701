// The decoded frames between a stream's feeder (the one producer) and the mixer (the one
// consumer): a fixed ring of 16-bit interleaved frames with two counters, so that neither side
// waits for or locks out the other.
#ifndef ZOL_ASSET_STREAM_RING_HPP
#define ZOL_ASSET_STREAM_RING_HPP

#include <stdint.h>

#include <atomic>
#include <memory>

class zolStreamRing {
public:
    // Host, while neither side runs: room for frames frames; empty and not finished. False when
    // memory runs out (the ring is then empty of room).
    bool allocate(unsigned int frames, unsigned int channels);
    // Host, while neither side runs: empty and not finished, its counters at frame, so that the
    // frames written next are read from there.
    void restart(uint64_t frame);
    // The frame restart began at: no frame before it is in the ring.
    uint64_t origin() const { return firstFrame; }
    unsigned int capacity() const { return frameCapacity; }
    const int16_t* samples() const { return buffer.get(); }

    // Producer: the free frames that follow each other from the write position, and where.
    int16_t* writeSpan(unsigned int* frames);
    void commit(unsigned int frames) { written.fetch_add(frames, std::memory_order_release); }
    // No frames follow the ones committed.
    void finish() { ended.store(true, std::memory_order_release); }
    bool finished() const { return ended.load(std::memory_order_acquire); }

    // Consumer: frames committed since allocate; frames below readTo may be written over.
    uint64_t committed() const { return written.load(std::memory_order_acquire); }
    void release(uint64_t readTo) { read.store(readTo, std::memory_order_release); }

private:
    std::unique_ptr<int16_t[]> buffer;
    unsigned int frameCapacity = 0;
    unsigned int channelCount = 0;
    uint64_t firstFrame = 0;
    std::atomic<uint64_t> written{0};
    std::atomic<uint64_t> read{0};
    std::atomic<bool> ended{false};
};

#endif

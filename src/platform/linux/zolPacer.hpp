// Keeps blocks to the real-time pace of their format on the monotonic clock.
#ifndef ZOL_PLATFORM_LINUX_PACER_HPP
#define ZOL_PLATFORM_LINUX_PACER_HPP

#include <chrono>
#include <thread>

class zolPacer {
public:
    explicit zolPacer(unsigned int bytesPerSecond) : bytesPerSecond(bytesPerSecond) {}

    // Sleeps until the block's time is up. After a gap (pause, empty queue) the pace
    // starts again from now instead of catching up in a burst.
    void wait(unsigned int bytes) {
        const auto now = std::chrono::steady_clock::now();
        if (due < now) due = now;
        due += std::chrono::nanoseconds(static_cast<long long>(bytes) * 1000000000LL / bytesPerSecond);
        std::this_thread::sleep_until(due);
    }

private:
    unsigned int bytesPerSecond;
    std::chrono::steady_clock::time_point due{};
};

#endif

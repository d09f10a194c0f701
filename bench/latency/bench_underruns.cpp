// Does the refill thread keep up with 4 blocks of 5 ms while every core is busy? Plays 8
// looping voices on the null device for SECONDS (default 60) with one spinning thread per
// core at normal priority, and prints the underruns the null device counted.
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "zol.hpp"
#include "zolWaveImage.hpp"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? atoi(argv[1]) : 60;
    const unsigned int cores = std::thread::hardware_concurrency();

    zolWave::Bytes samples;
    for (unsigned int i = 0; i < 22050; ++i) zolWave::put16(samples, (i * 97) % 20000);
    const zolWave::Bytes image =
        zolWave::image({zolWave::chunk("fmt ", zolWave::pcmFormat(1, 22050, 16)), zolWave::chunk("data", samples)});
    zolSound sound;
    if (sound.load(const_cast<unsigned char*>(image.data()), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY) != ZOL_OK)
        return 1;
    sound.loop(true);

    zolWinMM device("null", 5);
    zolSpeaker speaker;
    speaker.bufferLength(20);
    if (speaker.open(&device, 44100, 16, true, 0, 8) != ZOL_OK) return 1;
    for (int voice = 0; voice < 8; ++voice) speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);

    std::atomic<bool> stop(false);
    std::vector<std::thread> load;
    for (unsigned int i = 0; i < cores; ++i)
        load.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop.store(true);
    for (std::thread& t : load) t.join();

    printf("%d s at %u blocks of %u ms (ring %u ms) under %u busy threads: %u underruns\n", seconds, 4u,
           device.blockLength(), device.bufferLength(), cores, device.underruns());
    speaker.close();
    return 0;
}

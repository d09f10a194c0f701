// The README's five-minute tour: open a speaker, load a sound, play it, steer it, close.
//   zol_example_tour FILE.wav
#include <stdio.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "zol.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: zol_example_tour FILE.wav\n");
        return 2;
    }
    zolSpeaker speaker;
    // 22050 Hz, 16-bit, stereo, no music channels, 4 sound channels; the default device.
    int result = speaker.open(22050, 16, true, 0, 4);
    if (result != ZOL_OK) {
        fprintf(stderr, "open: %s\n", zolUtility::resultText(result));
        return 1;
    }

    zolSound sound;
    // zol takes a relative name from the program's folder; on a command line it means the
    // working directory, so make it absolute first.
    const std::string path = std::filesystem::absolute(argv[1]).string();
    result = sound.load(path.c_str(), 0);
    if (result != ZOL_OK) {
        fprintf(stderr, "%s: %s\n", argv[1], zolUtility::resultText(result));
        return 1;
    }
    sound.loop(true);

    // Started paused, so that it fades in from silence.
    const int number = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED); // a channel number, or -1000
    zolChannel* channel = speaker.channel(number);
    if (!channel) {
        fprintf(stderr, "play: %s\n", speaker.refusal());
        return 1;
    }
    channel->volume(0);
    channel->fadeTo(64, 200); // over 200 ms of output; returns at once
    channel->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    channel->pan(0);      // hard left
    channel->speed(192);  // half as fast again (128 is the natural rate)
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    channel->volume(32);
    channel->pan(255);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    channel->stopAfter(300); // down to silence over 300 ms, then stop
    zolEvent ended;           // sleep until that end is reported (for at most 1 s)
    if (speaker.waitEvent(ended, 1000)) printf("the playback on channel %d has ended\n", ended.channel);
    speaker.close(); // stops the refill thread; only then may the sound go away
    printf("played %s: %u frames at %u Hz\n", argv[1], sound.frames(), sound.rate());
    return 0;
}

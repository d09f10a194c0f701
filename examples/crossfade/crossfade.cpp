// Two pieces of music, one after the other, with a two-second crossfade: the second starts
// silent on a second music channel and fades in while the first fades out and stops.
//   zol_example_crossfade FIRST SECOND   (Ogg Vorbis, Opus, FLAC, MP3 or WAVE files)
#include <stdio.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "zol.hpp"

namespace {

// Streams read their file as they play; a relative name would be taken from the program's folder.
bool open(zolStream& stream, const char* name) {
    const int result = stream.load(std::filesystem::absolute(name).string().c_str());
    if (result != ZOL_OK) {
        fprintf(stderr, "%s: %s %s\n", name, zolUtility::resultText(result), stream.refusal());
        return false;
    }
    stream.loop(true); // at the file's loop points, or over the whole file
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: zol_example_crossfade FIRST SECOND\n");
        return 2;
    }
    zolSpeaker speaker;
    // 44100 Hz, 16-bit stereo, two music channels (one for each piece), no sound channels.
    int result = speaker.open(44100, 16, true, 2, 0);
    if (result != ZOL_OK) {
        fprintf(stderr, "open: %s\n", zolUtility::resultText(result));
        return 1;
    }
    zolStream first, second;
    if (!open(first, argv[1]) || !open(second, argv[2])) return 1;

    zolChannel* playing = speaker.channel(speaker.playStream(&first, ZOL_PLAY_ANY_CHANNEL));
    if (!playing) {
        fprintf(stderr, "play: %s\n", speaker.refusal());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // The second starts paused at volume 0, so that its first frame is already silent.
    zolChannel* next = speaker.channel(speaker.playStream(&second, ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED));
    if (!next) {
        fprintf(stderr, "play: %s\n", speaker.refusal());
        return 1;
    }
    next->volume(0);
    next->fadeTo(64, 2000);
    next->resume();
    playing->stopAfter(2000); // down to silence over the same 2 s, then stop
    zolEvent ended;
    // The first's end comes once its fade is over; the second plays on.
    while (speaker.waitEvent(ended, 3000) && ended.playbackId != playing->playbackId()) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    speaker.close(); // stops the refill thread and the feeder; only then may the streams go
    printf("crossfaded from %s to %s\n", argv[1], argv[2]);
    return 0;
}

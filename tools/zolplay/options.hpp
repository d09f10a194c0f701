// The command line of zolplay: what the user asked for, checked and with defaults filled in.
#ifndef ZOLPLAY_OPTIONS_HPP
#define ZOLPLAY_OPTIONS_HPP

#include <string>
#include <vector>

#include "zolConstants.h"

struct PlayOptions {
    std::vector<std::string> files;
    bool help = false;
    bool version = false;
    bool info = false;
    bool devices = false;
    bool together = false;
    bool stream = false;

    // Per-run settings; -1 keeps what the file or the library gives.
    long volume = -1;
    long pan = -1;
    long speed = -1;
    long frequency = -1;
    unsigned long loops = 1; // 0: until interrupted
    // A sound's place in space (the listener at the origin facing -Z, up +Y) and the distance
    // model, ZOL_DISTANCE_* (default: inverse clamped).
    bool hasPosition = false;
    std::string position; // as given: X,Y,Z
    float place[3] = {0, 0, 0};
    bool hasDistanceModel = false;
    std::string distanceModelName;
    unsigned int distanceModel = ZOL_DISTANCE_INVERSE_CLAMPED;
    long lowpass = -1;  // Hz; -1: no filter
    long highpass = -1;

    // Speaker settings.
    unsigned long rate = 44100;
    unsigned long bits = 16;
    bool mono = false;
    bool quality = false;
    bool hasResampler = false;
    std::string resampler = "nearest"; // nearest, linear (also set by --quality) or sinc
    long bufferMs = -1; // -1: the library's default
    long blockMs = -1;  // the device's block length; -1: the library's default
    long idleSuspendMs = 0; // the device's idle pause after this much silence; 0: none
    unsigned long channels = 8;
    bool hasDevice = false;
    std::string device;

    double reverb = -1;   // a reverb bus of this decay time that every playback is sent to; -1: none
    bool limiter = false; // the speaker's master limiter

    std::string out;      // render into this WAV file instead of playing
    double seconds = -1;  // stop after this long; -1: when everything has ended
};

// Fills options from argv; on a usage error returns false with a one-line message.
bool parseOptions(int argc, char** argv, PlayOptions& options, std::string& error);
void printHelp();

#endif

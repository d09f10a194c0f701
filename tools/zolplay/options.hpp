// The command line of zolplay: what the user asked for, checked and with defaults filled in.
#ifndef ZOLPLAY_OPTIONS_HPP
#define ZOLPLAY_OPTIONS_HPP

#include <string>
#include <vector>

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
    unsigned long channels = 8;
    bool hasDevice = false;
    std::string device;

    std::string out;      // render into this WAV file instead of playing
    double seconds = -1;  // stop after this long; -1: when everything has ended
};

// Fills options from argv; on a usage error returns false with a one-line message.
bool parseOptions(int argc, char** argv, PlayOptions& options, std::string& error);
void printHelp();

#endif

#include "options.hpp"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool parseInteger(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

struct IntegerOption {
    const char* name;
    long low;
    long high;
};

} // namespace

bool parseOptions(int argc, char** argv, PlayOptions& options, std::string& error) {
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            inlineValue = true;
        }

        bool* flag = nullptr;
        if (arg == "--help" || arg == "-h") flag = &options.help;
        else if (arg == "--version" || arg == "-V") flag = &options.version;
        else if (arg == "--info") flag = &options.info;
        else if (arg == "--together") flag = &options.together;
        else if (arg == "--mono") flag = &options.mono;
        if (flag) {
            if (inlineValue) {
                error = arg + " takes no value";
                return false;
            }
            *flag = true;
            continue;
        }

        const bool known = arg == "--volume" || arg == "--pan" || arg == "--speed" || arg == "--frequency" ||
                           arg == "--loop" || arg == "--rate" || arg == "--bits" || arg == "--buffer" ||
                           arg == "--channels" || arg == "--device" || arg == "--out" || arg == "--seconds";
        if (!known) {
            error = "unknown option " + arg + " (see --help)";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
        }

        if (arg == "--device") {
            options.device = value;
            options.hasDevice = true;
            continue;
        }
        if (arg == "--out") {
            if (value.empty()) {
                error = "--out needs a file name";
                return false;
            }
            options.out = value;
            continue;
        }
        if (arg == "--seconds") {
            char* end = nullptr;
            const double seconds = strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(seconds > 0) || seconds > 86400) {
                error = "--seconds: expected a time in seconds above 0, got '" + value + "'";
                return false;
            }
            options.seconds = seconds;
            continue;
        }

        static const IntegerOption ranges[] = {
            {"--volume", 0, 64},          {"--pan", 0, 255},          {"--speed", 0, 65535},
            {"--frequency", 0, 1000000},  {"--loop", 0, 1000000},     {"--rate", 1, 384000},
            {"--bits", 8, 16},            {"--buffer", 0, 10000},     {"--channels", 1, 1024},
        };
        for (const IntegerOption& range : ranges) {
            if (arg != range.name) continue;
            long number = 0;
            if (!parseInteger(value, range.low, range.high, number) || (arg == "--bits" && number != 8 && number != 16)) {
                error = arg + ": expected " + (arg == "--bits" ? std::string("8 or 16") :
                        std::to_string(range.low) + ".." + std::to_string(range.high)) + ", got '" + value + "'";
                return false;
            }
            if (arg == "--volume") options.volume = number;
            else if (arg == "--pan") options.pan = number;
            else if (arg == "--speed") options.speed = number;
            else if (arg == "--frequency") options.frequency = number;
            else if (arg == "--loop") options.loops = static_cast<unsigned long>(number);
            else if (arg == "--rate") options.rate = static_cast<unsigned long>(number);
            else if (arg == "--bits") options.bits = static_cast<unsigned long>(number);
            else if (arg == "--buffer") options.bufferMs = number;
            else options.channels = static_cast<unsigned long>(number);
        }
    }

    if (options.help || options.version) return true;
    if (options.files.empty()) {
        error = "no file given (see --help)";
        return false;
    }
    if (options.speed >= 0 && options.frequency >= 0) {
        error = "--speed and --frequency exclude each other";
        return false;
    }
    if (!options.out.empty() && options.hasDevice) {
        error = "--out renders without a device; drop --device";
        return false;
    }
    if (!options.out.empty() && options.loops == 0 && options.seconds < 0) {
        error = "--loop 0 with --out never ends: give --seconds S";
        return false;
    }
    return true;
}

void printHelp() {
    fputs(
        "Usage: zolplay [OPTION]... FILE...\n"
        "Plays WAVE files (8-bit, 16-bit, MS-ADPCM) through the default output device with the zol\n"
        "library; a MOD module is loaded and started on a music channel, but zol does not render\n"
        "module patterns, so it adds no sound.\n"
        "\n"
        "What to do:\n"
        "  --info            print what the loader sees in each FILE and exit\n"
        "  --out FILE.wav    render into a WAVE file as fast as the CPU allows instead of playing\n"
        "  --together        start every FILE at once (default: one after another)\n"
        "  --seconds S       stop after S seconds (needed by --out with --loop 0)\n"
        "  -h, --help        print this help and exit\n"
        "  -V, --version     print the library version and exit\n"
        "\n"
        "Each playback:\n"
        "  --volume 0..64    volume (default: 64)\n"
        "  --pan 0..255      0 left, 128 centre (default), 255 right\n"
        "  --speed N         rate relative to the file's, 128 = unchanged\n"
        "  --frequency HZ    playback rate in Hz (excludes --speed)\n"
        "  --loop N          play N times (default 1); 0 loops until interrupted\n"
        "\n"
        "The speaker:\n"
        "  --rate HZ         output sample rate (default 44100)\n"
        "  --bits 8|16       output sample width (default 16)\n"
        "  --mono            one output channel (default: stereo)\n"
        "  --buffer MS       output buffering in milliseconds (default: the library's, 180)\n"
        "  --channels N      sound channels, the most sounds at once (default 8)\n"
        "  --device NAME     output device: an ALSA PCM name such as hw:0,0, or null for a silent\n"
        "                    device that keeps real time (default: ALSA's default, or null when\n"
        "                    there is no sound card)\n"
        "\n"
        "Options take their value as the next argument or after '=' (--volume=32).\n"
        "While playing on a terminal, one status line shows elapsed and total time, the channels\n"
        "playing and a peak meter per output channel; Ctrl-C stops cleanly.\n"
        "Exit status: 0 on success, 1 when a file or the device fails, 2 on a usage error,\n"
        "130 when interrupted.\n",
        stdout);
}

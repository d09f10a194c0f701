#include "options.hpp"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// What an option takes and where it goes. An option is one row of the table below: the
// parser, the range check and the help all read it from there.
enum class Takes { nothing, integer, seconds, text };
enum class Group { what, playback, speaker };

struct Option {
    const char* name;
    const char* alias;    // a short form, or null
    const char* usage;    // the name and its argument as the help shows them
    const char* help;     // lines after the first start with a newline
    Group group;
    Takes takes;
    long low, high;       // integer and seconds: the range
    bool onlyEnds;        // integer: only low or high
    bool PlayOptions::*flag;           // nothing: set; text: set when given, and then "" is a value
    long PlayOptions::*number;         // integer, into a signed field
    unsigned long PlayOptions::*count; // integer, into an unsigned field
    std::string PlayOptions::*text;    // text
    double PlayOptions::*real;         // seconds
};

Option flagOption(const char* name, const char* alias, const char* usage, const char* help, Group group,
                  bool PlayOptions::*flag) {
    return {name, alias, usage, help, group, Takes::nothing, 0, 0, false, flag, nullptr, nullptr, nullptr, nullptr};
}

Option integerOption(const char* name, const char* usage, const char* help, Group group, long low, long high,
                     long PlayOptions::*number) {
    return {name, nullptr, usage, help, group, Takes::integer, low, high, false, nullptr, number, nullptr, nullptr,
            nullptr};
}

Option countOption(const char* name, const char* usage, const char* help, Group group, long low, long high,
                   unsigned long PlayOptions::*count) {
    return {name, nullptr, usage, help, group, Takes::integer, low, high, false, nullptr, nullptr, count, nullptr,
            nullptr};
}

Option textOption(const char* name, const char* usage, const char* help, Group group, std::string PlayOptions::*text,
                  bool PlayOptions::*given) {
    return {name, nullptr, usage, help, group, Takes::text, 0, 0, false, given, nullptr, nullptr, text, nullptr};
}

std::vector<Option> makeOptions() {
    Option bits = countOption("--bits", "--bits 8|16", "output sample width (default 16)", Group::speaker, 8, 16,
                              &PlayOptions::bits);
    bits.onlyEnds = true;
    Option seconds = {"--seconds", nullptr, "--seconds S", "stop after S seconds (needed by --out with --loop 0)",
                      Group::what, Takes::seconds, 0, 86400, false, nullptr, nullptr, nullptr, nullptr,
                      &PlayOptions::seconds};
    Option reverb = {"--reverb", nullptr, "--reverb S",
                     "send every playback to a reverb that decays by 60 dB in S seconds\n"
                     "(0.1..30), beside its dry sound; its tail plays out after the last",
                     Group::speaker, Takes::seconds, 0, 86400, false, nullptr, nullptr, nullptr, nullptr,
                     &PlayOptions::reverb};
    return {
        flagOption("--info", nullptr, "--info", "print what the loader sees in each FILE and exit", Group::what,
                   &PlayOptions::info),
        textOption("--out", "--out FILE.wav", "render into a WAVE file as fast as the CPU allows instead of playing",
                   Group::what, &PlayOptions::out, nullptr),
        flagOption("--devices", nullptr, "--devices", "list the output devices --device can name and exit",
                   Group::what, &PlayOptions::devices),
        flagOption("--together", nullptr, "--together", "start every FILE at once (default: one after another)",
                   Group::what, &PlayOptions::together),
        flagOption("--stream", nullptr, "--stream", "play Ogg, Opus, FLAC, MP3 and WAVE files as streams, decoded while they play",
                   Group::what, &PlayOptions::stream),
        seconds,
        flagOption("--help", "-h", "-h, --help", "print this help and exit", Group::what, &PlayOptions::help),
        flagOption("--version", "-V", "-V, --version", "print the library version and exit", Group::what,
                   &PlayOptions::version),
        integerOption("--volume", "--volume 0..64", "volume (default: 64)", Group::playback, 0, 64,
                      &PlayOptions::volume),
        integerOption("--pan", "--pan 0..255",
                      "0 left, 128 centre (default), 255 right; on a module the spread of\n"
                      "its track pairs (even tracks left, odd right): 0 near the centre,\n"
                      "255 widest",
                      Group::playback, 0, 255, &PlayOptions::pan),
        integerOption("--speed", "--speed N", "rate relative to the file's, 128 = unchanged", Group::playback, 0,
                      65535, &PlayOptions::speed),
        integerOption("--frequency", "--frequency HZ", "playback rate in Hz (excludes --speed)", Group::playback, 0,
                      1000000, &PlayOptions::frequency),
        textOption("--position", "--position X,Y,Z",
                   "play each sound at this place: the listener is at the origin facing\n"
                   "-Z with +Y up (OpenAL's convention), a voice at 1,0,0 plays on the\n"
                   "right alone; the gain falls with distance (reference distance 1)\n"
                   "and the pan is constant-power (modules and streams play as they are)",
                   Group::playback, &PlayOptions::position, &PlayOptions::hasPosition),
        textOption("--distance-model", "--distance-model NAME",
                   "how --position's gain falls with distance: none, inverse,\n"
                   "inverse-clamped (the default), linear, linear-clamped, exponent or\n"
                   "exponent-clamped (OpenAL's models; linear ones reach 0 at FLT_MAX)",
                   Group::playback, &PlayOptions::distanceModelName, &PlayOptions::hasDistanceModel),
        integerOption("--lowpass", "--lowpass HZ",
                      "filter each sound through a flat low-pass (Q 0.7071) at HZ, below\n"
                      "0.49 x --rate; modules and streams play unfiltered",
                      Group::playback, 10, 200000, &PlayOptions::lowpass),
        integerOption("--highpass", "--highpass HZ", "the same with a high-pass (excludes --lowpass)", Group::playback,
                      10, 200000, &PlayOptions::highpass),
        countOption("--loop", "--loop N", "play N times (default 1); 0 loops until interrupted", Group::playback, 0,
                    1000000, &PlayOptions::loops),
        countOption("--rate", "--rate HZ", "output sample rate (default 44100)", Group::speaker, 1, 384000,
                    &PlayOptions::rate),
        bits,
        flagOption("--mono", nullptr, "--mono", "one output channel (default: stereo)", Group::speaker,
                   &PlayOptions::mono),
        flagOption("--quality", nullptr, "--quality",
                   "mix with exact pitch and linear interpolation (default: the frame\n"
                   "at or before the cursor, stepped in 1/256 frames)",
                   Group::speaker, &PlayOptions::quality),
        textOption("--resampler", "--resampler nearest|linear|sinc",
                   "how the mixer reads between source frames: nearest (the default),\n"
                   "linear (as --quality) or sinc (band-limited, exact pitch)",
                   Group::speaker, &PlayOptions::resampler, &PlayOptions::hasResampler),
        integerOption("--buffer", "--buffer MS", "output buffering in milliseconds (default: the library's, 180)",
                      Group::speaker, 0, 10000, &PlayOptions::bufferMs),
        integerOption("--block", "--block MS",
                      "the device's block length, 2..30 ms (default 30): the buffering is\n"
                      "--buffer / --block whole blocks, 4 to 32; shorter blocks, sooner sound",
                      Group::speaker, 2, 30, &PlayOptions::blockMs),
        countOption("--channels", "--channels N", "sound channels, the most sounds at once (default 8)",
                    Group::speaker, 1, 1024, &PlayOptions::channels),
        textOption("--device", "--device NAME",
                   "output device, as --devices lists them: pulse or pulse:SINK (a sound\n"
                   "server's), an ALSA PCM name such as hw:0,0, or null for a silent device\n"
                   "that keeps real time (default: the sound server, else ALSA's default,\n"
                   "else null; ZOL_AUDIO_DRIVER=pulse|alsa|null picks one)",
                   Group::speaker, &PlayOptions::device, &PlayOptions::hasDevice),
        integerOption("--idle-suspend", "--idle-suspend MS",
                      "after MS of silence pause the device and sleep until something plays\n"
                      "(default 0: the device runs while zolplay does)",
                      Group::speaker, 0, 600000, &PlayOptions::idleSuspendMs),
        reverb,
        flagOption("--limiter", nullptr, "--limiter",
                   "limit the output to full scale instead of clipping (a look-ahead\n"
                   "of at most 2 ms, smooth recovery)",
                   Group::speaker, &PlayOptions::limiter),
    };
}

const std::vector<Option>& options() {
    static const std::vector<Option> table = makeOptions();
    return table;
}

const Option* findOption(const std::string& arg) {
    for (const Option& option : options())
        if (arg == option.name || (option.alias && arg == option.alias)) return &option;
    return nullptr;
}

bool parseInteger(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Stores the value of an option that takes one; false with a one-line message when it does not fit.
bool takeValue(const Option& option, const std::string& value, PlayOptions& options, std::string& error) {
    const std::string name = option.name;
    switch (option.takes) {
    case Takes::text:
        if (value.empty() && !option.flag) {
            error = name + " needs a file name";
            return false;
        }
        options.*option.text = value;
        if (option.flag) options.*option.flag = true;
        return true;
    case Takes::seconds: {
        char* end = nullptr;
        const double seconds = strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(seconds > option.low) || seconds > option.high) {
            error = name + ": expected a time in seconds above 0, got '" + value + "'";
            return false;
        }
        options.*option.real = seconds;
        return true;
    }
    case Takes::integer: {
        long number = 0;
        const bool fits = parseInteger(value, option.low, option.high, number) &&
                          (!option.onlyEnds || number == option.low || number == option.high);
        if (!fits) {
            const std::string range = option.onlyEnds
                                          ? std::to_string(option.low) + " or " + std::to_string(option.high)
                                          : std::to_string(option.low) + ".." + std::to_string(option.high);
            error = name + ": expected " + range + ", got '" + value + "'";
            return false;
        }
        if (option.number) options.*option.number = number;
        else options.*option.count = static_cast<unsigned long>(number);
        return true;
    }
    case Takes::nothing:
    default:
        return true;
    }
}

void printGroup(Group group) {
    for (const Option& option : options()) {
        if (option.group != group) continue;
        // Continuation lines of a description line up under its first line.
        std::string help = option.help;
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(20, ' '));
        printf("  %-17s %s\n", option.usage, help.c_str());
    }
}

// X,Y,Z as three finite numbers.
bool parsePlace(const std::string& text, float (&place)[3]) {
    const char* at = text.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        errno = 0;
        const float value = strtof(at, &end);
        if (end == at || errno != 0 || !(value - value == 0)) return false;
        if (*end != (i < 2 ? ',' : '\0')) return false;
        place[i] = value;
        at = end + 1;
    }
    return true;
}

bool parseDistanceModel(const std::string& name, unsigned int& model) {
    static const char* const names[] = {"none",   "inverse",        "inverse-clamped", "linear", "linear-clamped",
                                        "exponent", "exponent-clamped"};
    for (unsigned int i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (name == names[i]) {
            model = i;
            return true;
        }
    return false;
}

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

        const Option* option = findOption(arg);
        if (!option) {
            error = "unknown option " + arg + " (see --help)";
            return false;
        }
        if (option->takes == Takes::nothing) {
            if (inlineValue) {
                error = arg + " takes no value";
                return false;
            }
            options.*option->flag = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (!takeValue(*option, value, options, error)) return false;
    }

    if (options.help || options.version || options.devices) return true;
    if (options.files.empty()) {
        error = "no file given (see --help)";
        return false;
    }
    if (options.hasResampler && options.resampler != "nearest" && options.resampler != "linear" &&
        options.resampler != "sinc") {
        error = "--resampler: expected nearest, linear or sinc, got '" + options.resampler + "'";
        return false;
    }
    if (options.quality && options.hasResampler && options.resampler != "linear") {
        error = "--quality is --resampler linear: drop one";
        return false;
    }
    if (options.quality) options.resampler = "linear";
    if (options.hasPosition && !parsePlace(options.position, options.place)) {
        error = "--position: expected three finite numbers X,Y,Z, got '" + options.position + "'";
        return false;
    }
    if (options.hasDistanceModel && !parseDistanceModel(options.distanceModelName, options.distanceModel)) {
        error = "--distance-model: expected none, inverse, inverse-clamped, linear, linear-clamped, exponent or "
                "exponent-clamped, got '" + options.distanceModelName + "'";
        return false;
    }
    if (options.hasDistanceModel && !options.hasPosition) {
        error = "--distance-model places nothing without --position";
        return false;
    }
    if (options.reverb >= 0 && (options.reverb < 0.1 || options.reverb > 30)) {
        error = "--reverb: expected a decay time of 0.1 to 30 seconds";
        return false;
    }
    if (options.speed >= 0 && options.frequency >= 0) {
        error = "--speed and --frequency exclude each other";
        return false;
    }
    if (options.lowpass >= 0 && options.highpass >= 0) {
        error = "--lowpass and --highpass exclude each other";
        return false;
    }
    for (const long hz : {options.lowpass, options.highpass})
        if (hz >= 0 && static_cast<double>(hz) >= 0.49 * static_cast<double>(options.rate)) {
            error = std::string(options.lowpass >= 0 ? "--lowpass" : "--highpass") + ": " + std::to_string(hz) +
                    " Hz is not below 0.49 x the output rate of " + std::to_string(options.rate) + " Hz";
            return false;
        }
    if (!options.out.empty() && options.hasDevice) {
        error = "--out renders without a device; drop --device";
        return false;
    }
    if (!options.out.empty() && options.blockMs >= 0) {
        error = "--out renders without a device; drop --block";
        return false;
    }
    if (!options.out.empty() && options.idleSuspendMs > 0) {
        error = "--out renders without a device; drop --idle-suspend";
        return false;
    }
    if (!options.out.empty() && options.loops == 0 && options.seconds < 0) {
        error = "--loop 0 with --out never ends: give --seconds S";
        return false;
    }
    return true;
}

void printHelp() {
    fputs("Usage: zolplay [OPTION]... FILE...\n"
          "Plays WAVE files (PCM of 8 to 32 bits, float, mu-law, A-law, IMA and MS-ADPCM), Ogg\n"
          "Vorbis, Opus, FLAC and MP3 files, and ProTracker MOD, FastTracker 2 XM and Scream Tracker 3\n"
          "S3M modules (one pass of the song by default) through the default output device with the\n"
          "zol library.\n"
          "\n"
          "What to do:\n",
          stdout);
    printGroup(Group::what);
    fputs("\nEach playback:\n", stdout);
    printGroup(Group::playback);
    fputs("\nThe speaker:\n", stdout);
    printGroup(Group::speaker);
    fputs("\n"
          "Options take their value as the next argument or after '=' (--volume=32).\n"
          "While playing on a terminal, one status line shows elapsed and total time, the channels\n"
          "playing, a peak meter per output channel and the output latency in force; Ctrl-C stops\n"
          "cleanly.\n"
          "Exit status: 0 on success, 1 when a file or the device fails, 2 on a usage error,\n"
          "130 when interrupted.\n",
          stdout);
}

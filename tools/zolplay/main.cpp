// zolplay: plays, renders and describes sound files with the zol library.
#include <stdio.h>

#include <vector>

#include "assets.hpp"
#include "info.hpp"
#include "options.hpp"
#include "session.hpp"
#include "zol.hpp"

int main(int argc, char** argv) {
    PlayOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        fprintf(stderr, "zolplay: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        printHelp();
        return 0;
    }
    if (options.version) {
        const unsigned int version = zolUtility::version();
        printf("zolplay with zol %u.%u.%u\n", version / 10000, version / 100 % 100, version % 100);
        return 0;
    }
    if (options.devices) {
        const zolDeviceList devices;
        for (unsigned int i = 0; i < devices.count(); ++i) printf("%s\t%s\n", devices.name(i), devices.description(i));
        return 0;
    }
    if (options.info) {
        bool allLoaded = true;
        for (const std::string& path : options.files) allLoaded = printInfo(path) && allLoaded;
        return allLoaded ? 0 : 1;
    }

    std::vector<Track> tracks(options.files.size());
    for (size_t i = 0; i < options.files.size(); ++i) {
        const int result = loadTrack(options.files[i], tracks[i], options.stream);
        if (result != ZOL_OK) {
            // A refused sound says why (its encoding, channel count or form).
            const char* why = tracks[i].sound    ? tracks[i].sound->refusal()
                              : tracks[i].stream ? tracks[i].stream->refusal()
                                                 : nullptr;
            reportFailure(options.files[i], "cannot load", result, why);
            return 1;
        }
    }
    return runSession(options, tracks);
}

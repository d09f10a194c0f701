// Loading the files named on the command line into sounds and modules.
#ifndef ZOLPLAY_ASSETS_HPP
#define ZOLPLAY_ASSETS_HPP

#include <memory>
#include <string>

#include "zol.hpp"

struct Track {
    std::string path; // as the user gave it
    std::unique_ptr<zolSound> sound;
    std::unique_ptr<zolMusic> music;
    std::unique_ptr<zolStream> stream; // read from its file as it plays
};

// The library resolves relative names against the executable's folder; a user means the
// working directory, so names are made absolute first.
std::string absolutePath(const std::string& path);

// True when the file is a WAVE image as the sound loader expects it ("fmt " at byte 12, or
// a .wav name), a compressed sound (Ogg, FLAC or MP3 by name or signature), or no regular
// file at all; anything else goes to the module loader.
bool looksLikeWave(const std::string& path);

// Loads path into track.sound or track.music, or with streaming a compressed file into
// track.stream; returns the library's result code.
int loadTrack(const std::string& path, Track& track, bool streaming);

// "zolplay: FILE: what: text: detail (code)" on stderr; what and detail may be null.
void reportFailure(const std::string& path, const char* what, int code, const char* detail = nullptr);

#endif

#include "assets.hpp"

#include <stdio.h>
#include <string.h>

#include <filesystem>

std::string absolutePath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path full = std::filesystem::absolute(path, failed);
    return failed ? path : full.string();
}

namespace {
// Ogg, FLAC, an ID3v2 tag or an MPEG audio frame sync at the start of the file.
bool compressedSignature(const unsigned char* head, size_t got) {
    return got >= 4 && (memcmp(head, "OggS", 4) == 0 || memcmp(head, "fLaC", 4) == 0 || memcmp(head, "ID3", 3) == 0 ||
                        (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0));
}

// A regular file that starts as a compressed one.
bool startsCompressed(const std::string& path) {
    std::error_code failed;
    if (!std::filesystem::is_regular_file(path, failed)) return false;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    unsigned char head[4];
    const size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    return compressedSignature(head, got);
}
} // namespace

bool looksLikeWave(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos) {
        std::string extension = path.substr(dot + 1);
        for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (extension == "wav" || extension == "wave" || extension == "ogg" || extension == "oga" ||
            extension == "opus" || extension == "flac" || extension == "mp3")
            return true;
        if (extension == "mod") return false;
    }
    // A folder, a device or a pipe is not read here (a pipe would wait, a device may never
    // end); the sound loader names what is wrong with it.
    std::error_code failed;
    if (std::filesystem::exists(path, failed) && !std::filesystem::is_regular_file(path, failed)) return true;
    char head[16] = {};
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return true; // the sound loader then reports the missing file
    const size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    // Compressed sounds by their signature: Ogg, FLAC, an ID3v2 tag, an MPEG audio frame sync.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(head);
    if (compressedSignature(bytes, got)) return true;
    if (got != sizeof head) return false;
    // A RIFF form of WAVE data, in any of the size layouts (the loader names those it refuses),
    // or any 12 bytes followed by a fmt chunk, as the loader has always accepted.
    const bool riffForm = memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RF64", 4) == 0 ||
                          memcmp(head, "BW64", 4) == 0 || memcmp(head, "RIFX", 4) == 0;
    return (riffForm && memcmp(head + 8, "WAVE", 4) == 0) || memcmp(head + 12, "fmt ", 4) == 0;
}

int loadTrack(const std::string& path, Track& track, bool streaming) {
    track.path = path;
    const std::string full = absolutePath(path);
    if (streaming && (startsCompressed(full) || looksLikeWave(path))) {
        track.stream.reset(new zolStream());
        return track.stream->load(full.c_str());
    }
    if (looksLikeWave(path)) {
        track.sound.reset(new zolSound());
        return track.sound->load(full.c_str(), 0);
    }
    track.music.reset(new zolMusic());
    return track.music->load(full.c_str(), 0);
}

void reportFailure(const std::string& path, const char* what, int code, const char* detail) {
    fprintf(stderr, "zolplay: %s: %s%s%s%s%s (%d)\n", path.c_str(), what ? what : "", what ? ": " : "",
            zolUtility::resultText(code), detail ? ": " : "", detail ? detail : "", code);
}

// A soak run on the null device: four host threads play, stop, pause, seek, fade and re-volume
// random channels, and start and loop streams of their own, while a fifth loads, plays, stops
// and unloads assets of its own (streams among them, unloaded while they play), for as long
// as asked. Meanwhile the main thread watches: a sound channel that stays playing without
// moving (after its sound ended, or stuck), a refill block that comes more than one block late,
// and resident memory that grows by more than 1 MB after the first minute each fail the run.
// Memory is compared as the lowest size over the second minute against the lowest over the last
// one, since a quarantine and the assets in flight move it up and down. Under AddressSanitizer
// the heap its allocator reports is compared instead of the resident size, which also holds
// ASan's own tables (the stack of every allocation seen), growing while new call paths appear.
// Sanitizer reports end it on their own.
//
//   zol_soak SECONDS SOUND_FOLDER MUSIC_FOLDER [STREAM_FOLDER]
//   (STREAM_FOLDER: compressed files; the sound folder's WAVE files stream too)
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "timing_driver.hpp"
#include "zol.hpp"

namespace {

constexpr unsigned int outputRate = 22050;
constexpr unsigned int musicChannels = 4;
constexpr unsigned int soundChannels = 24;
constexpr unsigned int hostThreads = 4;
// Blocks a playing, unpaused, unlooped sound channel may go without its position moving.
constexpr uint64_t stallBlocks = 4;
constexpr long memoryGrowthLimit = 1024 * 1024;

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// Absolute paths: zol takes a relative one from the program's folder.
std::vector<std::string> filesIn(const char* relative, const char* suffix) {
    std::vector<std::string> files;
    char* absolute = realpath(relative, nullptr);
    if (!absolute) return files;
    const std::string folder = absolute;
    free(absolute);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const size_t length = strlen(suffix);
        if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) files.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

Bytes readFile(const std::string& path) {
    Bytes bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    unsigned char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + count);
    fclose(file);
    return bytes;
}

void put16(Bytes& out, unsigned int v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& out, unsigned int v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A PCM WAVE image of a sawtooth: longer sounds than the fixtures, so that seeks and fades land
// inside them.
Bytes sawtooth(unsigned int rate, unsigned int bits, unsigned int channels, unsigned int frames) {
    const unsigned int frameBytes = bits / 8 * channels;
    Bytes out;
    const auto id = [&out](const char* name) { out.insert(out.end(), name, name + 4); };
    id("RIFF");
    put32(out, 0); // set below
    id("WAVE");
    id("fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, rate * frameBytes);
    put16(out, frameBytes);
    put16(out, bits);
    id("data");
    put32(out, frames * frameBytes);
    for (unsigned int i = 0; i < frames * channels; ++i) {
        const unsigned int phase = (i * 37) & 0xFF;
        if (bits == 8) out.push_back(static_cast<unsigned char>(phase));
        else put16(out, (phase << 8) ^ 0x8000);
    }
    const unsigned int riff = static_cast<unsigned int>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(riff >> (8 * i));
    return out;
}

long residentBytes() {
    FILE* file = fopen("/proc/self/statm", "r");
    if (!file) return 0;
    long total = 0, resident = 0;
    const int read = fscanf(file, "%ld %ld", &total, &resident);
    fclose(file);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

#if defined(__SANITIZE_ADDRESS__)
} // namespace
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // the sanitizers' allocator interface
namespace {
long measuredBytes() { return static_cast<long>(__sanitizer_get_current_allocated_bytes()); }
const char* const measuredName = "live heap";
#else
long measuredBytes() { return residentBytes(); }
const char* const measuredName = "resident";
#endif

struct Shared {
    zolSpeaker speaker;
    std::vector<std::unique_ptr<zolSound>> sounds; // loaded before the threads start, never unloaded
    std::vector<std::unique_ptr<zolMusic>> musics;
    std::vector<Bytes> soundImages;                // for the loader's memory loads
    std::vector<std::string> soundFiles;
    std::vector<std::string> musicFiles;
    std::vector<std::string> streamFiles; // compressed and WAVE files
    std::atomic<bool> running{true};
    std::atomic<uint64_t> commands{0};
    std::atomic<uint64_t> loads{0};
};

zolChannel* anyChannel(Shared& s, std::mt19937& random) {
    return s.speaker.channel(static_cast<int>(random() % (musicChannels + soundChannels)));
}

// Loads one of the stream files, from its file or from memory (copied); 0 or a load's code.
int loadStream(Shared& s, std::mt19937& random, zolStream& stream) {
    const std::string& file = s.streamFiles[random() % s.streamFiles.size()];
    if (random() % 2) return stream.load(file.c_str());
    const Bytes image = readFile(file);
    return stream.load(image.data(), image.size(), true);
}

void host(Shared& s, unsigned int seed) {
    std::mt19937 random(seed);
    // Streams of this thread's own: a stream is started from one thread at a time.
    zolStream streams[2];
    for (zolStream& stream : streams)
        if (loadStream(s, random, stream) != ZOL_OK) stream.unload();
    while (s.running.load(std::memory_order_relaxed)) {
        const unsigned int action = random() % 100;
        if (action < 25) {
            zolSound* sound = s.sounds[random() % s.sounds.size()].get();
            const unsigned int flags = (random() % 8 == 0 ? ZOL_PLAY_PAUSED : 0) |
                                       (random() % 4 == 0 ? random() % soundChannels : ZOL_PLAY_ANY_CHANNEL);
            if (random() % 4 == 0) s.speaker.playSoundFadeIn(sound, flags, 100);
            else s.speaker.playSound(sound, flags);
        } else if (action < 28) {
            s.speaker.playMusic(s.musics[random() % s.musics.size()].get(), ZOL_PLAY_ANY_CHANNEL);
        } else if (zolChannel* channel = anyChannel(s, random)) {
            switch (action) {
            case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: channel->stop(); break;
            case 36: case 37: case 38: case 39: case 40: case 41: channel->pause(); break;
            case 42: case 43: case 44: case 45: case 46: case 47: channel->resume(); break;
            case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55: {
                // Seeks sometimes land past the end: the mixer must stop the channel there.
                const unsigned int length = channel->length();
                channel->position(static_cast<unsigned int>(random() % (length + length / 8 + 1)));
                break;
            }
            case 56: case 57: case 58: case 59: channel->fadeout(200); break;
            case 60: channel->fadein(0); break;
            case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: channel->volume(random() % 65); break;
            case 69: case 70: case 71: case 72: case 73: channel->pan(random() % 256); break;
            case 74: case 75: case 76: case 77: channel->speed(32 + random() % 480); break;
            case 78: case 79: case 80: channel->frequency(5000 + random() % 40000); break;
            case 81: case 82: channel->loop(random() % 4 == 0); break;
            case 83: s.speaker.pauseSounds(); s.speaker.unpauseSounds(); break;
            case 84: s.speaker.volumeSounds(32 + random() % 33); break;
            case 85: s.speaker.volumeMusics(32 + random() % 33); break;
            case 86: if (random() % 8 == 0) s.speaker.stopSounds(); break;
            case 87: if (random() % 4 == 0) s.speaker.stopMusics(); break;
            case 88: case 89: case 90: {
                zolStream& stream = streams[random() % 2];
                stream.loop(random() % 2 == 0);
                s.speaker.playStream(&stream, random() % 8 == 0 ? ZOL_PLAY_ANY_CHANNEL | ZOL_PLAY_PAUSED
                                                                : ZOL_PLAY_ANY_CHANNEL);
                break;
            }
            case 91: {
                zolStream& stream = streams[random() % 2];
                const uint64_t length = stream.length() == zolStream::unknownLength ? 100000 : stream.length();
                const uint64_t start = random() % (length + 1);
                stream.loopRegion(start, start + 2048 + random() % 20000);
                break;
            }
            default:
                (void)channel->playing();
                (void)channel->position();
                (void)s.speaker.playingChannelSounds();
                break;
            }
        }
        s.commands.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
}

// Loads, plays, stops and unloads assets that no host thread knows; a playback it started is
// stopped before its asset goes, as zol.h asks.
void loader(Shared& s, unsigned int seed) {
    std::mt19937 random(seed);
    while (s.running.load(std::memory_order_relaxed)) {
        if (random() % 4 == 0 && !s.streamFiles.empty()) {
            zolStream stream;
            if (loadStream(s, random, stream) == ZOL_OK) {
                stream.loop(random() % 2 == 0);
                s.speaker.playStream(&stream, ZOL_PLAY_ANY_CHANNEL);
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
            } // unloaded here, playing or not: the unload stops it
        } else if (random() % 4 == 0 && !s.musicFiles.empty()) {
            zolMusic music;
            if (music.load(s.musicFiles[random() % s.musicFiles.size()].c_str(), 0) == ZOL_OK) {
                const int number = s.speaker.playMusic(&music, ZOL_PLAY_ANY_CHANNEL);
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
                if (zolChannel* channel = s.speaker.channel(number)) channel->stop();
            }
        } else {
            zolSound sound;
            Bytes& image = s.soundImages[random() % s.soundImages.size()];
            const int result = random() % 2 ? sound.load(s.soundFiles[random() % s.soundFiles.size()].c_str(), 0)
                                            : sound.load(image.data(), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY);
            if (result == ZOL_OK && random() % 2) {
                const int number = s.speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
                if (zolChannel* channel = s.speaker.channel(number)) channel->stop();
            }
        }
        s.loads.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
}

// What the watcher last saw of a sound channel: a new playback or a new position resets it.
struct Watch {
    unsigned int playback = 0;
    unsigned int position = 0;
    uint64_t blocksAtChange = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: %s SECONDS SOUND_FOLDER MUSIC_FOLDER [STREAM_FOLDER]\n", argv[0]);
        return 2;
    }
    const double seconds = atof(argv[1]);
    Shared s;
    s.soundFiles = filesIn(argv[2], ".wav");
    s.musicFiles = filesIn(argv[3], ".mod");
    if (argc == 5) {
        for (const char* suffix : {".ogg", ".opus", ".flac", ".mp3"})
            for (const std::string& file : filesIn(argv[4], suffix)) s.streamFiles.push_back(file);
        s.streamFiles.insert(s.streamFiles.end(), s.soundFiles.begin(), s.soundFiles.end());
    }
    for (const std::string& file : s.soundFiles) s.soundImages.push_back(readFile(file));
    s.soundImages.push_back(sawtooth(22050, 16, 1, 22050));
    s.soundImages.push_back(sawtooth(11025, 8, 2, 5000));
    s.soundImages.push_back(sawtooth(44100, 16, 2, 60000));
    for (Bytes& image : s.soundImages) {
        std::unique_ptr<zolSound> sound(new zolSound);
        if (sound->load(image.data(), static_cast<unsigned int>(image.size()), ZOL_LOAD_COPY) == ZOL_OK) s.sounds.push_back(std::move(sound));
    }
    for (const std::string& file : s.musicFiles) {
        std::unique_ptr<zolMusic> music(new zolMusic);
        if (music->load(file.c_str(), 0) == ZOL_OK) s.musics.push_back(std::move(music));
    }
    if (s.sounds.size() < 4 || s.musics.empty() || s.soundFiles.empty()) {
        fprintf(stderr, "soak: too few assets in %s and %s\n", argv[2], argv[3]);
        return 2;
    }

    zolWinMM device("null");
    TimingDriver timing(device);
    const int opened = s.speaker.open(&timing, outputRate, 16, true, musicChannels, soundChannels);
    if (opened != ZOL_OK || !device.onNullDevice()) {
        fprintf(stderr, "soak: the null device did not open: %s\n", zolUtility::resultText(opened));
        return 2;
    }

    std::vector<std::thread> threads;
    for (unsigned int i = 0; i < hostThreads; ++i) threads.emplace_back(host, std::ref(s), 1000 + i);
    threads.emplace_back(loader, std::ref(s), 2000);

    const Clock::time_point start = Clock::now();
    // For short runs the minutes shrink to quarters of the run.
    const double settle = std::min(60.0, seconds / 4);
    const double window = settle;
    long baseline = 0, final = 0, worstSize = 0;
    Watch watches[soundChannels];
    int failures = 0;
    uint64_t events = 0;
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    double nextReport = 60;
    while (elapsed() < seconds && failures == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        zolEvent event;
        while (s.speaker.nextEvent(event)) ++events;
        const uint64_t blocks = timing.blocks();
        for (unsigned int i = 0; i < soundChannels; ++i) {
            zolChannel* channel = s.speaker.channel(static_cast<int>(musicChannels + i));
            Watch& watch = watches[i];
            const unsigned int playback = channel->playbackId();
            const unsigned int position = channel->position();
            const bool moving = channel->playing() && !channel->loop();
            if (!moving || playback != watch.playback || position != watch.position) {
                watch.playback = playback;
                watch.position = position;
                watch.blocksAtChange = blocks;
            } else if (blocks - watch.blocksAtChange > stallBlocks) {
                fprintf(stderr, "soak: sound channel %u stays playing at %u of %u for %llu blocks\n", i, position,
                        channel->length(), static_cast<unsigned long long>(blocks - watch.blocksAtChange));
                ++failures;
            }
        }
        if (timing.lateBlocks() > 0) {
            fprintf(stderr, "soak: a refill came %lld us past its block of %lld us\n",
                    static_cast<long long>(timing.worstLatenessUs()), static_cast<long long>(timing.blockUs()));
            ++failures;
        }
        const long size = measuredBytes();
        const double now = elapsed();
        if (now >= settle && now < settle + window) baseline = baseline ? std::min(baseline, size) : size;
        if (now >= seconds - window) final = final ? std::min(final, size) : size;
        if (now >= settle) worstSize = std::max(worstSize, size);
        if (elapsed() >= nextReport) {
            printf("soak: %.0f s, %llu blocks, %llu commands, %llu loads, resident %.2f MB, %s %.2f MB\n", elapsed(),
                   static_cast<unsigned long long>(blocks), static_cast<unsigned long long>(s.commands.load()),
                   static_cast<unsigned long long>(s.loads.load()), residentBytes() / 1048576.0, measuredName,
                   size / 1048576.0);
            fflush(stdout);
            nextReport += 60;
        }
    }
    s.running.store(false);
    for (std::thread& thread : threads) thread.join();
    const unsigned int underruns = device.underruns();
    s.speaker.close();

    printf("soak: %.0f s on the null device: %llu blocks of %lld us, worst refill %lld us past one block, "
           "%llu late, %u underruns\n", elapsed(), static_cast<unsigned long long>(timing.blocks()),
           static_cast<long long>(timing.blockUs()), static_cast<long long>(timing.worstLatenessUs()),
           static_cast<unsigned long long>(timing.lateBlocks()), underruns);
    printf("soak: %llu host commands, %llu loads, %llu ended playbacks reported\n",
           static_cast<unsigned long long>(s.commands.load()), static_cast<unsigned long long>(s.loads.load()),
           static_cast<unsigned long long>(events));
    printf("soak: %s (lowest) %.2f MB in the second minute, %.2f MB in the last, %.2f MB at most\n",
           measuredName, baseline / 1048576.0, final / 1048576.0, worstSize / 1048576.0);
    if (baseline != 0 && final != 0 && final - baseline > memoryGrowthLimit) {
        fprintf(stderr, "soak: %s grew by %.2f MB after the first minute\n", measuredName, (final - baseline) / 1048576.0);
        ++failures;
    }
    printf("soak: %s\n", failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}

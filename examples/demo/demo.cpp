// The zol demo: a short scene of sound effects over a looping hum that fades out, played
// through an output device or rendered offline into a WAVE file.
//
//   demo [--device NAME] [--out FILE.wav] [SOUND_FOLDER]
//
// SOUND_FOLDER holds zap.wav, noise.wav, chord.wav and hum.wav (default: "sounds", which the
// library resolves against the folder of this program).
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zol.hpp"

namespace {

const unsigned int outputRate = 44100;
const unsigned int frameBytes = 4;    // 16-bit stereo
const unsigned int blockFrames = 882; // 20 ms; render() takes whole multiples of 8 bytes

// Writes the canonical 44-byte header for 16-bit stereo PCM of dataBytes bytes.
void writeWaveHeader(FILE* file, unsigned int dataBytes) {
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a'};
    const unsigned int fields[3][2] = {{4, 36 + dataBytes}, {24, outputRate}, {28, outputRate * frameBytes}};
    for (const auto& field : fields)
        for (int i = 0; i < 4; ++i) header[field[0] + i] = static_cast<unsigned char>(field[1] >> (8 * i));
    for (int i = 0; i < 4; ++i) header[40 + i] = static_cast<unsigned char>(dataBytes >> (8 * i));
    fseek(file, 0, SEEK_SET);
    fwrite(header, 1, sizeof header, file);
}

// Moves the scene's time on: sleeps while a device plays, or renders into the file.
class Clock {
public:
    Clock(zolRenderDriver* renderer, FILE* file) : renderer(renderer), file(file), block(blockFrames * frameBytes) {}

    void waitUntil(unsigned int ms) {
        if (!renderer) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
            return;
        }
        const unsigned long target = static_cast<unsigned long>(ms) * outputRate / 1000;
        while (frames < target) {
            if (renderer->render(block.data(), static_cast<int>(block.size())) < 0) return;
            fwrite(block.data(), 1, block.size(), file);
            frames += blockFrames;
        }
    }
    unsigned long renderedBytes() const { return frames * frameBytes; }

private:
    zolRenderDriver* renderer;
    FILE* file;
    std::vector<unsigned char> block;
    unsigned long frames = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

bool load(zolSound& sound, const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    const int result = sound.load(path.c_str(), 0);
    if (result != ZOL_OK) fprintf(stderr, "demo: %s: %s\n", path.c_str(), zolUtility::resultText(result));
    return result == ZOL_OK;
}

void play(zolSpeaker& speaker, zolSound& sound, unsigned int pan, unsigned int speed, const char* what) {
    sound.pan(pan);
    sound.speed(speed);
    const int channel = speaker.playSound(&sound, ZOL_PLAY_ANY_CHANNEL);
    if (channel < 0) fprintf(stderr, "demo: %s: %s\n", what, speaker.refusal());
    else printf("  %-6s on channel %d\n", what, channel);
}

} // namespace

int main(int argc, char** argv) {
    const char* device = nullptr;
    const char* out = nullptr;
    std::string folder = "sounds";
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--device") && i + 1 < argc) device = argv[++i];
        else if (!strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
        else if (argv[i][0] != '-') folder = argv[i];
        else {
            fprintf(stderr, "usage: zol_example_demo [--device NAME] [--out FILE.wav] [SOUND_FOLDER]\n");
            return 2;
        }
    }

    zolSound zap, noise, chord, hum;
    if (!load(zap, folder, "zap.wav") || !load(noise, folder, "noise.wav") || !load(chord, folder, "chord.wav") ||
        !load(hum, folder, "hum.wav"))
        return 1;

    // Offline the host pulls the mix from a render driver; live, a device driver pulls it.
    zolRenderDriver renderer;
    zolWinMM output(device);
    FILE* file = nullptr;
    if (out) {
        file = fopen(out, "wb");
        if (!file) {
            perror(out);
            return 1;
        }
        writeWaveHeader(file, 0);
    }
    zolSpeaker speaker;
    // Live, the device sleeps once half a second has passed without sound; a file is unchanged.
    speaker.idleSuspend(500);
    const int opened = speaker.open(out ? static_cast<zolDriver*>(&renderer) : &output, outputRate, 16, true, 0, 8);
    if (opened != ZOL_OK) {
        fprintf(stderr, "demo: cannot open the output: %s\n", zolUtility::resultText(opened));
        if (file) fclose(file);
        return 1;
    }
    printf(out ? "rendering the scene into %s\n" : "playing the scene%s\n", out ? out : "");
    if (!out && !device && output.onNullDevice())
        printf("no sound card found: the scene plays on the null device, silently and in real time\n");

    Clock clock(out ? &renderer : nullptr, file);
    hum.loop(true);
    hum.volume(40);
    const int humChannel = speaker.playSound(&hum, ZOL_PLAY_ANY_CHANNEL);
    printf("  hum    on channel %d, looping\n", humChannel);
    clock.waitUntil(300);
    play(speaker, zap, 64, 128, "zap");
    clock.waitUntil(900);
    play(speaker, noise, 200, 128, "noise");
    clock.waitUntil(1400);
    play(speaker, zap, 220, 96, "zap"); // three quarters of the speed: a lower zap
    clock.waitUntil(1700);
    play(speaker, chord, 128, 128, "chord");

    // The hum fades out over 1.2 s: the channel's volume is steered while it plays.
    clock.waitUntil(3200);
    zolChannel* channel = speaker.channel(humChannel);
    for (unsigned int step = 1; channel && step <= 24; ++step) {
        channel->volume(40 - 40 * step / 24);
        clock.waitUntil(3200 + 50 * step);
    }
    speaker.stopSounds();
    // A device still holds the last buffer of mixed sound: give it time to play out.
    if (!out) clock.waitUntil(4400 + static_cast<unsigned int>(speaker.bufferLength()));
    speaker.close();

    if (file) {
        writeWaveHeader(file, static_cast<unsigned int>(clock.renderedBytes()));
        if (fclose(file) != 0) {
            perror(out);
            return 1;
        }
        printf("wrote %s: %.1f s of 16-bit stereo at %u Hz\n", out, clock.renderedBytes() / 4.0 / outputRate,
               outputRate);
    }
    return 0;
}

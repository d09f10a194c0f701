// A source that moves from left to right and back through a reverb bus, rendered offline
// into a WAVE file: a looping noise burst swept across the stereo field, with a zap from where
// it stands every half second, all sent to a reverb whose tail rings on after they stop.
//
//   zol_example_reverb_bus OUT.wav [SOUND_FOLDER]
//
// SOUND_FOLDER holds noise.wav and zap.wav (default: "sounds", resolved by the library against
// this program's folder). The source moves by its pan.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "zol.hpp"

namespace {

const unsigned int outputRate = 44100;
const unsigned int blockFrames = 882; // 20 ms, a whole multiple of 8 bytes of 16-bit stereo
const unsigned int reverbBus = 1;

void put32(unsigned char* at, unsigned int v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The canonical 44-byte header for 16-bit stereo PCM of dataBytes bytes.
void writeWaveHeader(FILE* file, unsigned int dataBytes) {
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a'};
    put32(header + 4, 36 + dataBytes);
    put32(header + 24, outputRate);
    put32(header + 28, outputRate * 4);
    put32(header + 40, dataBytes);
    fseek(file, 0, SEEK_SET);
    fwrite(header, 1, sizeof header, file);
}

bool load(zolSound& sound, const std::string& folder, const char* name) {
    const std::string path = folder + "/" + name;
    const int result = sound.load(path.c_str(), 0);
    if (result != ZOL_OK) fprintf(stderr, "reverb_bus: %s: %s\n", path.c_str(), zolUtility::resultText(result));
    return result == ZOL_OK;
}

// Where the source is after seconds: a sine from hard left to hard right and back every 4 s.
unsigned int panAt(double seconds) {
    const double side = -cos(seconds * 2 * 3.14159265358979323846 / 4.0); // -1 left .. 1 right
    return static_cast<unsigned int>(lround(127.5 + 127.5 * side));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: zol_example_reverb_bus OUT.wav [SOUND_FOLDER]\n");
        return 2;
    }
    const std::string folder = argc > 2 ? argv[2] : "sounds";
    zolSound noise, zap;
    if (!load(noise, folder, "noise.wav") || !load(zap, folder, "zap.wav")) return 1;

    // One bus, made at open: a hall of 1.8 s with somewhat duller highs. The limiter keeps the
    // dry sound and the tail together within full scale.
    zolRenderDriver renderer;
    zolSpeaker speaker;
    speaker.buses(1);
    speaker.limiter(true);
    const int opened = speaker.open(&renderer, outputRate, 16, true, 0, 8);
    if (opened != ZOL_OK) {
        fprintf(stderr, "reverb_bus: cannot open the speaker: %s\n", zolUtility::resultText(opened));
        return 1;
    }
    speaker.busReverb(reverbBus, 1.8f, 0.4f);

    FILE* file = fopen(argv[1], "wb");
    if (!file) {
        perror(argv[1]);
        return 1;
    }
    writeWaveHeader(file, 0);

    noise.loop(true);
    noise.volume(40);
    zap.volume(16);
    zolChannel* source = speaker.channel(speaker.playSound(&noise, ZOL_PLAY_ANY_CHANNEL));
    if (!source) {
        fprintf(stderr, "reverb_bus: %s\n", speaker.refusal());
        return 1;
    }
    // The send plays the source into the bus beside its dry sound.
    source->send(reverbBus, 0.5f);

    std::vector<unsigned char> block(blockFrames * 4);
    const unsigned int moving = 8 * outputRate, ringing = 2 * outputRate;
    unsigned int frames = 0;
    for (; frames < moving + ringing; frames += blockFrames) {
        const double seconds = static_cast<double>(frames) / outputRate;
        if (frames < moving) {
            source->pan(panAt(seconds));
            if (frames % (outputRate / 2) < blockFrames) {
                zap.pan(panAt(seconds));
                zolChannel* hit = speaker.channel(speaker.playSound(&zap, ZOL_PLAY_ANY_CHANNEL));
                if (hit) hit->send(reverbBus, 0.7f);
            }
        } else if (frames < moving + blockFrames) {
            source->stopAfter(20); // the dry source ends; the reverb's tail rings on
        }
        renderer.render(block.data(), static_cast<int>(block.size()));
        fwrite(block.data(), 1, block.size(), file);
    }
    speaker.close();
    writeWaveHeader(file, frames * 4);
    if (fclose(file) != 0) {
        perror(argv[1]);
        return 1;
    }
    printf("wrote %s: %.1f s of a source moving through a reverb bus\n", argv[1],
           static_cast<double>(frames) / outputRate);
    return 0;
}

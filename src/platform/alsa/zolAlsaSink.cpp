#include <alsa/asoundlib.h>

#include <mutex>
#include <new>

#include "platform/linux/zolPacer.hpp"
#include "platform/linux/zolWaveSink.hpp"

namespace {

// Buffering inside ALSA beyond the driver's own ring.
const unsigned int ALSA_LATENCY_US = 60000;

// The library writes no logs: ALSA's own messages are dropped.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class zolAlsaSink : public zolWaveSink {
public:
    zolAlsaSink(snd_pcm_t* pcm, const zolPcmFormat& format)
        : pcm(pcm), frameBytes(format.blockAlign), pacer(format.avgBytesPerSec) {}
    ~zolAlsaSink() override { snd_pcm_close(pcm); }

    void play(const unsigned char* data, unsigned int bytes) override {
        snd_pcm_uframes_t left = bytes / frameBytes;
        while (left > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, left);
            // Underruns and suspends are recovered; a device that is gone keeps time instead.
            if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
            if (written < 0) {
                pacer.wait(static_cast<unsigned int>(left * frameBytes));
                return;
            }
            data += static_cast<size_t>(written) * frameBytes;
            left -= static_cast<snd_pcm_uframes_t>(written);
        }
    }

    // Devices that cannot pause play out what they hold; the next write recovers the underrun.
    void pause(bool paused) override { snd_pcm_pause(pcm, paused ? 1 : 0); }

    void drop() override {
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
    }

private:
    snd_pcm_t* pcm;
    unsigned int frameBytes;
    zolPacer pacer;
};

} // namespace

zolWaveSink* zolOpenAlsaSink(const char* name, const zolPcmFormat& format) {
    static std::once_flag quieted;
    std::call_once(quieted, [] { snd_lib_error_set_handler(&quietAlsa); });

    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    const snd_pcm_format_t sampleFormat = format.bitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.samplesPerSec,
                           1, ALSA_LATENCY_US) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    zolWaveSink* sink = new (std::nothrow) zolAlsaSink(pcm, format);
    if (!sink) snd_pcm_close(pcm);
    return sink;
}

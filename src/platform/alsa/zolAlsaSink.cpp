#include <alsa/asoundlib.h>
#include <errno.h>
#include <poll.h>

#include <mutex>
#include <new>

#include "platform/alsa/zolAlsaSink.hpp"
#include "platform/alsa/zolAlsaWrite.hpp"
#include "platform/linux/zolWaveSink.hpp"

namespace {

// The library writes no logs: ALSA's own messages are dropped.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class zolAlsaSink : public zolWaveSink, private zolPcmPort {
public:
    zolAlsaSink(snd_pcm_t* pcm, const zolPcmFormat& format, int waitLimitMs)
        : pcm(pcm), frameBytes(format.blockAlign), waitLimitMs(waitLimitMs) {}
    ~zolAlsaSink() override { snd_pcm_close(pcm); }

    // ALSA notices its own underruns; a wait of the device's needs no word here.
    zolSinkResult play(const unsigned char* data, unsigned int bytes, bool) override {
        return zolAlsaWriteBlock(*this, data, bytes, frameBytes);
    }

    // Devices that cannot pause play out what they hold; the next write recovers the underrun.
    void pause(bool paused) override { snd_pcm_pause(pcm, paused ? 1 : 0); }

    void drop() override {
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
    }

    void name(char* out, unsigned int size) const override { zolCopyName(out, size, snd_pcm_name(pcm)); }

private:
    long write(const unsigned char* frames, unsigned long count) override {
        return snd_pcm_writei(pcm, frames, count);
    }
    int recover(int error) override { return snd_pcm_recover(pcm, error, 1); }

    // One poll on the PCM's descriptors; whatever woke it, the next write tells what it was.
    bool wait() override {
        pollfd fds[8];
        const int count = snd_pcm_poll_descriptors(pcm, fds, 8);
        if (count <= 0) return false;
        for (;;) {
            const int ready = poll(fds, static_cast<nfds_t>(count), waitLimitMs);
            if (ready > 0) return true;
            if (ready == 0 || errno != EINTR) return false;
        }
    }

    snd_pcm_t* pcm;
    unsigned int frameBytes;
    int waitLimitMs;
};

} // namespace

// Two periods of one block each, or the nearest the device allows: ALSA then holds at most
// one block more than the driver's ring. Playing starts once the buffer is full.
bool zolAlsaConfigure(snd_pcm_t* pcm, const zolPcmFormat& format, unsigned int blockBytes, snd_pcm_uframes_t* period,
                      snd_pcm_uframes_t* buffer) {
    snd_pcm_hw_params_t* hardware;
    snd_pcm_hw_params_alloca(&hardware);
    *period = blockBytes / format.blockAlign;
    *buffer = 2 * *period;
    const snd_pcm_format_t sampleFormat = format.bitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    if (snd_pcm_hw_params_any(pcm, hardware) < 0 || snd_pcm_hw_params_set_rate_resample(pcm, hardware, 1) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hardware, sampleFormat) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hardware, format.channels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hardware, format.samplesPerSec, 0) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, hardware, period, nullptr) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm, hardware, buffer) < 0 || snd_pcm_hw_params(pcm, hardware) < 0)
        return false;
    if (snd_pcm_hw_params_get_period_size(hardware, period, nullptr) < 0 ||
        snd_pcm_hw_params_get_buffer_size(hardware, buffer) < 0)
        return false;

    snd_pcm_sw_params_t* software;
    snd_pcm_sw_params_alloca(&software);
    return snd_pcm_sw_params_current(pcm, software) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm, software, *buffer / *period * *period) >= 0 &&
           snd_pcm_sw_params_set_avail_min(pcm, software, *period) >= 0 && snd_pcm_sw_params(pcm, software) >= 0;
}

zolWaveSink* zolOpenAlsaSink(const char* name, const zolDeviceRequest& request) {
    static std::once_flag quieted;
    std::call_once(quieted, [] { snd_lib_error_set_handler(&quietAlsa); });

    const zolPcmFormat& format = request.format;
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so that no write or wait of a device that stops taking frames hangs.
    const int opened = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (opened < 0) {
        zolRefuse(request, "ALSA could not open %s: %s", name, snd_strerror(opened));
        return nullptr;
    }
    snd_pcm_uframes_t period, buffer;
    if (!zolAlsaConfigure(pcm, format, request.blockBytes, &period, &buffer)) {
        snd_pcm_close(pcm);
        zolRefuse(request, "ALSA %s does not take %u Hz %u-bit %s", name, format.samplesPerSec,
                  static_cast<unsigned int>(format.bitsPerSample), format.channels == 1 ? "mono" : "stereo");
        return nullptr;
    }
    // A device that makes no room for four buffers' time (at least 100 ms) is taken as hung.
    const unsigned long bufferMs = 1000ul * buffer / format.samplesPerSec;
    const int waitLimitMs = bufferMs < 25 ? 100 : static_cast<int>(4 * bufferMs);
    zolWaveSink* sink = new (std::nothrow) zolAlsaSink(pcm, format, waitLimitMs);
    if (sink) return sink;
    snd_pcm_close(pcm);
    zolRefuse(request, "out of memory");
    return nullptr;
}

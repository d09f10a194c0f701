// How the ALSA sink sets up its PCM, apart so that the buffer it asks for can be checked.
#ifndef ZOL_PLATFORM_ALSA_SINK_HPP
#define ZOL_PLATFORM_ALSA_SINK_HPP

#include <alsa/asoundlib.h>

#include "platform/zolWaveOut.hpp"

// Interleaved frames of format in a buffer of two periods of blockBytes each, or the nearest
// the device allows; period and buffer get the sizes in frames it took. False when the
// device refuses the format.
bool zolAlsaConfigure(snd_pcm_t* pcm, const zolPcmFormat& format, unsigned int blockBytes, snd_pcm_uframes_t* period,
                      snd_pcm_uframes_t* buffer);

#endif

/* A voice's filter, shared by the C and the C++ interface. */
#ifndef ZOL_FILTER_H
#define ZOL_FILTER_H

/* Filter types (zolFilter.type). The first three are second-order sections after the Audio EQ
 * cookbook (R. Bristow-Johnson): a low-pass or high-pass at frequency with resonance q (0.7071
 * is flat, Butterworth), a band-pass of 0 dB peak at frequency, q wide. EFX_LOWPASS is OpenAL
 * EFX's low-pass: the cookbook's high shelf at 5000 Hz (slope 1; 0.45 x output rates below
 * 11,112 Hz) that scales the frequencies above it by gainHF (at least 0.001, -60 dB), frequency
 * and q unused. gain scales every type's output. */
#define ZOL_FILTER_NONE 0
#define ZOL_FILTER_LOWPASS 1
#define ZOL_FILTER_HIGHPASS 2
#define ZOL_FILTER_BANDPASS 3
#define ZOL_FILTER_EFX_LOWPASS 4

/* Limits of the settings; a value outside them, NaN or infinite is refused with
 * ZOL_ERROR_BAD_VALUE. frequency must also stay below 0.49 x the output rate. */
#define ZOL_FILTER_MIN_FREQUENCY 10.0f
#define ZOL_FILTER_MIN_Q 0.1f
#define ZOL_FILTER_MAX_Q 20.0f

/* The frames over which a filter that changes on a playing voice glides to its new setting. */
#define ZOL_FILTER_GLIDE_FRAMES 256u

typedef struct zolFilter {
    int type;         /* ZOL_FILTER_* */
    float frequency;  /* Hz: cutoff or centre */
    float q;          /* resonance or width, ZOL_FILTER_MIN_Q .. ZOL_FILTER_MAX_Q */
    float gain;       /* 0 .. 1 */
    float gainHF;     /* EFX_LOWPASS: 0 .. 1 above 5000 Hz */
} zolFilter;

#endif

/* Values shared by the C and the C++ interface. */
#ifndef ZOL_CONSTANTS_H
#define ZOL_CONSTANTS_H

/* Sample format bits of AudioSpec.format. */
#define ZOL_FORMAT_8BIT 0x01
#define ZOL_FORMAT_16BIT 0x02
#define ZOL_FORMAT_SIGNED 0x10
#define ZOL_FORMAT_UNSIGNED 0x20

/* Flags of playSound, playSoundFadeIn and playMusic. */
#define ZOL_PLAY_ANY_CHANNEL 0x10000000u
#define ZOL_PLAY_PAUSED 0x20000000u
#define ZOL_PLAY_CHANNEL_MASK 0x0000FFFFu
/* With ZOL_PLAY_ANY_CHANNEL: when no channel is free (or the sound's own limit is reached),
 * take the busy channel of lowest priority not above the sound's, the oldest among equals. */
#define ZOL_PLAY_STEAL 0x04000000u
/* playMusic: play the module's song (ProTracker 2 replay); without it a music channel keeps
 * its position and adds nothing to the output. */
#define ZOL_PLAY_REPLAY 0x01000000u
/* With ZOL_PLAY_REPLAY: play the song once, then stop the channel (event
 * ZOL_EVENT_REACHED_END); without it the song loops at its restart position. */
#define ZOL_PLAY_ONCE 0x02000000u

/* A ramp in milliseconds that stops a loud sound without a click and is too short to hear as a
 * fade: what a stolen playback fades out over, and a good value for stopSounds(ms). */
#define ZOL_DECLICK_MS 5u

/* Why a playback ended (zolEvent.reason). */
#define ZOL_EVENT_REACHED_END 1u  /* its data ran out, or its song ended */
#define ZOL_EVENT_STOPPED 2u      /* the host stopped the channel */
#define ZOL_EVENT_GROUP_STOPPED 3u /* a group command stopped it */
#define ZOL_EVENT_STOLEN 4u       /* another sound took its channel */
#define ZOL_EVENT_FADED 5u        /* a fade that ends in a stop reached its end */
/* Not an end: the output moved to another device (channel -1, no playback, sound or music);
 * zolWinMM::outputDevice names the device it plays on now. */
#define ZOL_EVENT_DEVICE_CHANGED 6u

/* Flags of the speaker's mixing quality; 0, the default, reads the frame at or before a 24.8
 * cursor. EXACT_PITCH keeps the step to 2^-32 of a frame (within 0.0001 cents of the set
 * frequency down to a sound rate of 1/200 of the output rate); INTERPOLATE reads linearly
 * between neighbouring frames. SINC, with exact pitch whatever the other flags, weighs 32 to 128
 * frames about the position with a windowed-sinc kernel that passes the sound's whole band and,
 * for steps above one frame (pitch up, a sound rate above the output's; up to 4) cuts at the output's
 * Nyquist, so that nothing images or aliases. */
#define ZOL_QUALITY_EXACT_PITCH 0x1u
#define ZOL_QUALITY_INTERPOLATE 0x2u
#define ZOL_QUALITY_BEST (ZOL_QUALITY_EXACT_PITCH | ZOL_QUALITY_INTERPOLATE)
#define ZOL_QUALITY_SINC 0x200u

/* ---- Positioned voices: distance models and pan laws ---- */
/* How a positioned voice's gain falls with its distance d from the listener (OpenAL 1.1's models;
 * ref, max and rolloff are the voice's distances, see zolChannel_setDistances). INVERSE:
 * ref / (ref + rolloff x (d - ref)); LINEAR: 1 - rolloff x (d - ref) / (max - ref) with d at most
 * max; EXPONENT: (d / ref)^-rolloff. The CLAMPED forms first hold d within [ref, max]. The
 * product of distance and cone gain is then held within [0, 1]. */
#define ZOL_DISTANCE_NONE 0u
#define ZOL_DISTANCE_INVERSE 1u
#define ZOL_DISTANCE_INVERSE_CLAMPED 2u /* the default */
#define ZOL_DISTANCE_LINEAR 3u
#define ZOL_DISTANCE_LINEAR_CLAMPED 4u
#define ZOL_DISTANCE_EXPONENT 5u
#define ZOL_DISTANCE_EXPONENT_CLAMPED 6u
/* Pan laws of a voice that is not positioned (positioned voices always use constant power).
 * LINEAR, the default: both sides take the gain at the centre, and away from it the two share
 * twice the gain. CONSTANT_POWER: the sides take sqrt(2) x cos and sqrt(2) x sin of an angle
 * from 0 (pan 0) over pi/4 (pan 128) to pi/2 (pan 255), so the centre is as loud as under the
 * linear law, the power of the two sides adds up the same at every pan, and pans 0 and 255 play
 * on one side alone. */
#define ZOL_PAN_LINEAR 0u
#define ZOL_PAN_CONSTANT_POWER 1u

/* Bit 0 of the memory loaders' flags: copy the caller's data. */
#define ZOL_LOAD_COPY 0x1u

/* The longest decode, in seconds, that a sound loads from a compressed file by default. */
#define ZOL_DEFAULT_MAX_DECODED_SECONDS 600u

/* ---- Buses, effects and the limiter ---- */
/* The most buses a speaker has (zolSpeaker::buses). */
#define ZOL_BUS_LIMIT 16u

/* Result codes. */
#define ZOL_OK 0
#define ZOL_ERROR_INVALID (-1)            /* invalid format, channels or rate; device refused */
#define ZOL_ERROR_ALREADY_OPEN (-2)       /* already open; buffer length changed while open */
#define ZOL_ERROR_NOT_OPEN (-3)           /* driver not open */
#define ZOL_ERROR_NO_THREAD (-4)          /* refill thread not created */
#define ZOL_ERROR_NO_DRIVER (-5)          /* driver object not created */
#define ZOL_ERROR_NO_MEMORY (-10)         /* out of memory, or null data given to a memory loader */
#define ZOL_ERROR_BAD_VALUE (-20)         /* a setting that is not a finite number or lies outside its range */
#define ZOL_ERROR_UNSUPPORTED (-100)      /* not a supported sound format or not a module */
#define ZOL_ERROR_NOT_FOUND (-200)        /* file or resource not found, or no full path formed */
#define ZOL_ERROR_MALFORMED (-300)        /* file unreadable, malformed or empty */
#define ZOL_ERROR_REFUSED (-1000)         /* playback refused */
#define ZOL_ERROR_NEGATIVE_LENGTH (-10000) /* negative buffer length */

#endif

/* The flat C interface of zol: one function per public operation of the library's classes.
 *
 * Handles are opaque pointers created and destroyed by the functions below. A zolChannel is
 * never created by the caller: zolSpeaker_channel hands it out, and it stays valid until the
 * speaker is closed or destroyed. Every function except the destroy functions needs a live
 * handle; none of them checks it.
 *
 * Scales: volume 0..64, pan 0 (left) .. 128 (centre) .. 255 (right), larger values clamped;
 * frequency in Hz; speed 128 = natural rate. Status results are ZOL_OK (0) or a negative
 * ZOL_ERROR_* code of zolConstants.h; zolUtility_resultText describes each. */
#ifndef ZOL_H
#define ZOL_H

#include <stddef.h> /* wchar_t in C */
#include <stdint.h> /* intptr_t */

#include "zolConstants.h"
#include "zolEvent.h"
#include "zolExport.h"
#include "zolFilter.h"
#include "zolModuleHandle.h"
#include "zolVersion.h"

#ifdef __cplusplus
/* In C++ the handles are the library's classes, so zol.h and zol.hpp can meet in one file. */
class zolSpeaker;
class zolSound;
class zolMusic;
class zolStream;
class zolChannel;
class zolDriver;
class zolRenderDriver;
class zolWinMM;
class zolDeviceList;
#  define ZOL_NOEXCEPT noexcept
extern "C" {
#else
#  include <stdbool.h>
typedef struct zolSpeaker zolSpeaker;
typedef struct zolSound zolSound;
typedef struct zolMusic zolMusic;
typedef struct zolStream zolStream;
typedef struct zolChannel zolChannel;
typedef struct zolDriver zolDriver;
typedef struct zolRenderDriver zolRenderDriver;
typedef struct zolWinMM zolWinMM;
typedef struct zolDeviceList zolDeviceList;
#  define ZOL_NOEXCEPT
#endif

/* ---- Speaker: the output, the channel pools and the playback commands ---- */

/* A closed speaker with the default buffer length; NULL when out of memory. */
ZOL_API zolSpeaker* zolSpeaker_create(void) ZOL_NOEXCEPT;
/* Closes the speaker and frees it; NULL does nothing. A driver given to
 * zolSpeaker_openDriver is closed, not freed. */
ZOL_API void zolSpeaker_destroy(zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Output buffering in milliseconds for the next open: ZOL_OK, ZOL_ERROR_ALREADY_OPEN while
 * open, ZOL_ERROR_NEGATIVE_LENGTH for ms < 0. */
ZOL_API int zolSpeaker_setBufferLength(zolSpeaker* speaker, int ms) ZOL_NOEXCEPT;
/* The buffer length in milliseconds (180 by default). */
ZOL_API int zolSpeaker_getBufferLength(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* While open on a device driver, the length of its ring in milliseconds as rounded to whole
 * blocks (see zolWinMM_bufferLength); otherwise the buffer length asked for. */
ZOL_API int zolSpeaker_bufferLengthInForce(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Opens the platform's audio output at rate Hz; bits 8 gives 8-bit output, any other value
 * 16-bit. The pools get musicChannels and soundChannels voices. ZOL_OK,
 * ZOL_ERROR_ALREADY_OPEN, ZOL_ERROR_INVALID (format or device), ZOL_ERROR_NO_THREAD,
 * ZOL_ERROR_NO_DRIVER or ZOL_ERROR_NO_MEMORY. */
ZOL_API int zolSpeaker_open(zolSpeaker* speaker, unsigned int rate, unsigned int bits, bool stereo,
                            unsigned int musicChannels, unsigned int soundChannels) ZOL_NOEXCEPT;
/* As zolSpeaker_open, on a driver the caller owns (see zolRenderDriver_driver). The driver
 * must outlive the speaker's use of it; NULL gives ZOL_ERROR_NO_DRIVER. */
ZOL_API int zolSpeaker_openDriver(zolSpeaker* speaker, zolDriver* driver, unsigned int rate,
                                  unsigned int bits, bool stereo, unsigned int musicChannels,
                                  unsigned int soundChannels) ZOL_NOEXCEPT;
/* Stops output and frees the pools (every zolChannel handle dies); always ZOL_OK. */
ZOL_API int zolSpeaker_close(zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Holds and restarts the output of an open speaker. */
ZOL_API void zolSpeaker_suspend(zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API void zolSpeaker_resume(zolSpeaker* speaker) ZOL_NOEXCEPT;
/* The channel with a global number: music channels first (0 .. maxChannelMusics - 1), then
 * sound channels. NULL outside the pools or while closed. */
ZOL_API zolChannel* zolSpeaker_channel(zolSpeaker* speaker, int index) ZOL_NOEXCEPT;
/* Pool sizes; 0 while closed. */
ZOL_API unsigned int zolSpeaker_maxChannelMusics(const zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_maxChannelSounds(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Channels of each pool that are playing (paused ones not counted). */
ZOL_API unsigned int zolSpeaker_playingChannelMusics(const zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_playingChannelSounds(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Playing channels that play this asset. */
ZOL_API unsigned int zolSpeaker_playingMusicInstance(const zolSpeaker* speaker,
                                                     const zolMusic* music) ZOL_NOEXCEPT;
/* The same for a sound, plus the hidden voices that still fade out what a
 * zolSpeaker_stopSoundsWithRamp or a steal took from a channel (they read its samples for those
 * few milliseconds of output). 0 means nothing reads the sound any more: it may be unloaded. */
ZOL_API unsigned int zolSpeaker_playingSoundInstance(const zolSpeaker* speaker,
                                                     const zolSound* sound) ZOL_NOEXCEPT;
/* Starts a sound. flags: ZOL_PLAY_ANY_CHANNEL for the first free sound channel, or the
 * sound-pool index in the low 16 bits (ZOL_PLAY_CHANNEL_MASK); ZOL_PLAY_PAUSED starts it
 * paused; ZOL_PLAY_STEAL with ZOL_PLAY_ANY_CHANNEL takes a busy channel when none is free (see
 * zolConstants.h; the stolen playback fades out in 5 ms and gets a ZOL_EVENT_STOLEN event). Returns the channel's global number, or ZOL_ERROR_REFUSED (zolSpeaker_refusal tells why). The sound must stay
 * loaded while it plays. */
ZOL_API int zolSpeaker_playSound(zolSpeaker* speaker, zolSound* sound, unsigned int flags) ZOL_NOEXCEPT;
/* The old fade-in, kept as it always behaved: zolSpeaker_playSound at volume 1 (nearly silent),
 * left there; ms is not used. To fade in, start with ZOL_PLAY_PAUSED, then on the channel
 * zolChannel_setVolume 0, zolChannel_fadeTo(channel, 64, ms) and zolChannel_resume. */
ZOL_API int zolSpeaker_playSoundFadeIn(zolSpeaker* speaker, zolSound* sound, unsigned int flags,
                                       unsigned int ms) ZOL_NOEXCEPT;
/* Group commands over every sound channel. */
ZOL_API void zolSpeaker_stopSounds(zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API void zolSpeaker_pauseSounds(zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API void zolSpeaker_unpauseSounds(zolSpeaker* speaker) ZOL_NOEXCEPT;
/* As zolSpeaker_stopSounds, but each playing sound fades out over rampMs (about 5 ms avoids a
 * click) on a voice of its own; the channels are free at once, the sounds are read until
 * zolSpeaker_playingSoundInstance gives 0. */
ZOL_API void zolSpeaker_stopSoundsWithRamp(zolSpeaker* speaker, unsigned int rampMs) ZOL_NOEXCEPT;
/* Starts a module (1 to 32 tracks); flags as for zolSpeaker_playSound over the music pool.
 * Returns the music channel's number, or ZOL_ERROR_REFUSED (zolSpeaker_refusal tells why). With ZOL_PLAY_REPLAY the module
 * plays through the ProTracker replay; without it the channel keeps the song position only and
 * adds no sound. */
ZOL_API int zolSpeaker_playMusic(zolSpeaker* speaker, zolMusic* music, unsigned int flags) ZOL_NOEXCEPT;
/* Plays a loaded stream on a music channel (flags as for zolSpeaker_playMusic; ZOL_PLAY_PAUSED
 * applies): the channel's number, or ZOL_ERROR_REFUSED. The speaker's feeder thread decodes it
 * ahead; a new playback of the same stream stops its last. Ends with ZOL_EVENT_REACHED_END. */
ZOL_API int zolSpeaker_playStream(zolSpeaker* speaker, zolStream* stream, unsigned int flags) ZOL_NOEXCEPT;
/* Tops up every playing stream's ring on the calling thread: a host that renders faster than
 * real time (zolRenderDriver) calls it before each block, so that its streams never run dry. */
ZOL_API void zolSpeaker_feedStreams(zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Group commands over every music channel. */
ZOL_API void zolSpeaker_stopMusics(zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API void zolSpeaker_pauseMusics(zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API void zolSpeaker_unpauseMusics(zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Why the last play command that gave ZOL_ERROR_REFUSED was refused, as a short English text
 * ("all sound channels busy", "sound not loaded", ...); "" until one was. A success leaves it;
 * each refusal replaces it, so with several threads playing at once it is the latest refusal
 * of any of them. A static string: never NULL, safe to keep and to read from any thread. */
ZOL_API const char* zolSpeaker_refusal(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Group volumes 0..64 (64 after every open); the channels' gains follow at once. */
ZOL_API void zolSpeaker_setVolumeSounds(zolSpeaker* speaker, unsigned int volume) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_getVolumeSounds(const zolSpeaker* speaker) ZOL_NOEXCEPT;
ZOL_API void zolSpeaker_setVolumeMusics(zolSpeaker* speaker, unsigned int volume) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_getVolumeMusics(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Move a group volume linearly to volume over ms milliseconds of output and return at once;
 * the group's volume setter or a new fade replaces it; ms 0 sets it at once. */
ZOL_API void zolSpeaker_fadeSounds(zolSpeaker* speaker, unsigned int volume, unsigned int ms) ZOL_NOEXCEPT;
ZOL_API void zolSpeaker_fadeMusics(zolSpeaker* speaker, unsigned int volume, unsigned int ms) ZOL_NOEXCEPT;
/* Takes the oldest ended playback into *event: true, or false when none is waiting. Any
 * thread may drain; closing the speaker drops what is left. */
ZOL_API bool zolSpeaker_nextEvent(zolSpeaker* speaker, zolEvent* event) ZOL_NOEXCEPT;
/* Events lost to a full queue since open (the next event delivered also counts them). */
ZOL_API unsigned long long zolSpeaker_droppedEvents(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* As zolSpeaker_nextEvent, sleeping up to timeoutMs for an ended playback: true with one, false
 * on timeout or while the speaker is closed. Any number of threads may wait (each event goes to
 * one of them); zolSpeaker_close wakes them all. While nobody waits the audio thread makes no
 * system call for this. */
ZOL_API bool zolSpeaker_waitEvent(zolSpeaker* speaker, zolEvent* event, unsigned int timeoutMs) ZOL_NOEXCEPT;
/* A handle for the host's own poll loop: on Linux an eventfd descriptor (cast to int, poll for
 * POLLIN), on Windows an event HANDLE (cast to HANDLE, wait on it). Level-like: readable or
 * signalled while events wait; the speaker resets it when zolSpeaker_nextEvent or
 * zolSpeaker_waitEvent finds none left, so drain with zolSpeaker_nextEvent until false after
 * each wake, and never read or reset it yourself (it may rarely be readable with none left).
 * Once asked for, an event arriving in an empty queue costs the audio thread one system call
 * to set it; without asking, none. The same handle until the speaker is destroyed; -1 when the
 * system could not make one. */
ZOL_API intptr_t zolSpeaker_eventHandle(zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Mixing quality: ZOL_QUALITY_* flags, 0 (the default) until set, kept across opens; may be
 * changed before or while open, and the mixer takes it at its next block. */
ZOL_API void zolSpeaker_setQuality(zolSpeaker* speaker, unsigned int flags) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_getQuality(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Opt-in idle pause: once the output has been silent for ms (no channel playing or paused, no
 * fade running), the waveform driver stops its device and its refill thread sleeps without a
 * timer until a playback or a fade starts, whose sound then starts in the first block mixed.
 * 0 (the default) keeps the output running. Kept across opens; may change while open. On the
 * render driver, which the host paces, it changes nothing. */
ZOL_API void zolSpeaker_setIdleSuspend(zolSpeaker* speaker, unsigned int ms) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_getIdleSuspend(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Virtual voices for large scenes: while more than n sound channels play, only the n most
 * audible (volume within the group's; higher priority, then the younger playback, among equals)
 * are mixed, the others move on in time unheard (loops stay in phase; ends, events, fades and
 * positions as if mixed), and a voice that joins or leaves the n fades over ZOL_DECLICK_MS.
 * 0 (the default) mixes all; kept across opens, taken at the mixer's next block. */
ZOL_API void zolSpeaker_setAudibleVoices(zolSpeaker* speaker, unsigned int n) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_getAudibleVoices(const zolSpeaker* speaker) ZOL_NOEXCEPT;

/* ---- Sound: one effect, mono or stereo, from a RIFF WAVE (PCM of 8, 16, 24 or 32 bits, float,
 * mu-law, A-law, IMA or MS-ADPCM) or an Ogg Vorbis, Ogg Opus, FLAC or MP3 file ---- */

/* An empty sound; NULL when out of memory. */
ZOL_API zolSound* zolSound_create(void) ZOL_NOEXCEPT;
/* Unloads and frees the sound; NULL does nothing. Stop its channels first. */
ZOL_API void zolSound_destroy(zolSound* sound) ZOL_NOEXCEPT;
/* Settings that the next playback copies into its channel. */
ZOL_API void zolSound_setVolume(zolSound* sound, unsigned int volume) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getVolume(const zolSound* sound) ZOL_NOEXCEPT;
/* The old fade, kept as it always behaved: no fade, a volume above 0 becomes 1 (nearly silent)
 * for the next playbacks; ms is not used and playing channels are left alone. To fade a playing
 * sound use zolChannel_stopAfter or zolChannel_fadeTo, or zolSpeaker_fadeSounds. */
ZOL_API void zolSound_setFadeout(zolSound* sound, unsigned int ms) ZOL_NOEXCEPT;
/* Frequency in Hz and speed (128 = natural rate) move together. */
ZOL_API void zolSound_setFrequency(zolSound* sound, unsigned int hz) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getFrequency(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API void zolSound_setSpeed(zolSound* sound, unsigned int speed) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getSpeed(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API void zolSound_setLoop(zolSound* sound, bool loop) ZOL_NOEXCEPT;
ZOL_API bool zolSound_getLoop(const zolSound* sound) ZOL_NOEXCEPT;
/* The frames [start, end) that a looping playback repeats once it has played up to end (a
 * file's sampler loop sets them at load time). Points outside the data, or start >= end,
 * clear the region: the whole sound loops, and the getters give 0 and the frame count. */
ZOL_API void zolSound_setLoopRegion(zolSound* sound, unsigned int start, unsigned int end) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getLoopStart(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getLoopEnd(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API void zolSound_setPan(zolSound* sound, unsigned int pan) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getPan(const zolSound* sound) ZOL_NOEXCEPT;
/* Limit on simultaneous playbacks of this sound (paused ones count); -1: no limit. */
ZOL_API void zolSound_setMaxplaybacks(zolSound* sound, int count) ZOL_NOEXCEPT;
ZOL_API int zolSound_getMaxplaybacks(const zolSound* sound) ZOL_NOEXCEPT;
/* 0..255, 128 by default: with ZOL_PLAY_STEAL a start may take the channel of a playback
 * whose priority is not above its own. */
ZOL_API void zolSound_setPriority(zolSound* sound, unsigned int priority) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getPriority(const zolSound* sound) ZOL_NOEXCEPT;
/* The longest decode, in seconds at the file's rate, that a load of a compressed file (Ogg
 * Vorbis, Ogg Opus, FLAC, MP3) accepts; longer ones give ZOL_ERROR_UNSUPPORTED.
 * ZOL_DEFAULT_MAX_DECODED_SECONDS by default. */
ZOL_API void zolSound_setMaxDecodedSeconds(zolSound* sound, unsigned int seconds) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_getMaxDecodedSeconds(const zolSound* sound) ZOL_NOEXCEPT;
/* A WAVE file, or an Ogg Vorbis, Ogg Opus, FLAC or MP3 file decoded whole to 16-bit (more than
 * two channels mixed down to stereo, LOOPSTART/LOOPLENGTH/LOOPEND tags as the loop region);
 * a relative path is taken from the executable's folder. ZOL_OK,
 * ZOL_ERROR_NO_MEMORY, ZOL_ERROR_UNSUPPORTED, ZOL_ERROR_NOT_FOUND or ZOL_ERROR_MALFORMED;
 * a failed load leaves the sound empty. */
ZOL_API int zolSound_loadFile(zolSound* sound, const wchar_t* path) ZOL_NOEXCEPT;
/* The same with a UTF-8 path. */
ZOL_API int zolSound_loadFileUtf8(zolSound* sound, const char* utf8Path) ZOL_NOEXCEPT;
/* A WAVE or compressed image of size bytes. The data is always copied, so the caller may free it at once;
 * flags is kept for the class's memory loader (ZOL_LOAD_COPY is forced on). ZOL_OK,
 * ZOL_ERROR_NO_MEMORY (also for NULL data), ZOL_ERROR_UNSUPPORTED or ZOL_ERROR_MALFORMED. */
ZOL_API int zolSound_loadMemory(zolSound* sound, const void* data, unsigned int size,
                                unsigned int flags) ZOL_NOEXCEPT;
/* The "WAVE" resource with integer id in module (NULL: the program itself; on Linux a handle
 * from dlopen(), on Windows an HMODULE). PCM data is used in place unless flags has
 * ZOL_LOAD_COPY. ZOL_OK, ZOL_ERROR_NO_MEMORY, ZOL_ERROR_UNSUPPORTED, ZOL_ERROR_NOT_FOUND or
 * ZOL_ERROR_MALFORMED. */
ZOL_API int zolSound_loadResource(zolSound* sound, zolModuleHandle module, unsigned long id,
                                  unsigned int flags) ZOL_NOEXCEPT;
/* What the last load found; the format getters mean something while loaded is true. */
ZOL_API bool zolSound_loaded(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_frames(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_rate(const zolSound* sound) ZOL_NOEXCEPT;     /* Hz */
ZOL_API unsigned int zolSound_bits(const zolSound* sound) ZOL_NOEXCEPT;     /* 8 or 16 */
ZOL_API unsigned int zolSound_channels(const zolSound* sound) ZOL_NOEXCEPT; /* 1 or 2 */
/* The file's own description of its samples, as the loader read it (see zolSound.hpp). */
ZOL_API unsigned int zolSound_formatTag(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_fileBits(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_fileChannels(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_fileRate(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_blockAlign(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_framesPerBlock(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned long long zolSound_dataOffset(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_dataSize(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSound_coefficientPairs(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API int zolSound_coefficient(const zolSound* sound, unsigned int pair, unsigned int which) ZOL_NOEXCEPT;
/* "PCM", "IEEE float", "IMA ADPCM", "mu-law", ... or "unknown" ("Ogg Vorbis", "Ogg Opus",
 * "FLAC", "MP3" for compressed files); and why the last load gave -100 or -300 (NULL
 * otherwise). Both stay readable after a refused load. */
ZOL_API const char* zolSound_encodingName(const zolSound* sound) ZOL_NOEXCEPT;
ZOL_API const char* zolSound_refusal(const zolSound* sound) ZOL_NOEXCEPT;

/* ---- Music: one tracker module (ProTracker MOD, FastTracker 2 XM, Scream Tracker 3 S3M) ---- */

/* An empty module; NULL when out of memory. */
ZOL_API zolMusic* zolMusic_create(void) ZOL_NOEXCEPT;
/* Unloads and frees the module; NULL does nothing. Stop its channels first. */
ZOL_API void zolMusic_destroy(zolMusic* music) ZOL_NOEXCEPT;
/* Settings that the next playback copies into its channel. */
ZOL_API void zolMusic_setVolume(zolMusic* music, unsigned int volume) ZOL_NOEXCEPT;
ZOL_API unsigned int zolMusic_getVolume(const zolMusic* music) ZOL_NOEXCEPT;
ZOL_API void zolMusic_setFrequency(zolMusic* music, unsigned int hz) ZOL_NOEXCEPT;
ZOL_API unsigned int zolMusic_getFrequency(const zolMusic* music) ZOL_NOEXCEPT;
ZOL_API void zolMusic_setSpeed(zolMusic* music, unsigned int speed) ZOL_NOEXCEPT;
ZOL_API unsigned int zolMusic_getSpeed(const zolMusic* music) ZOL_NOEXCEPT;
ZOL_API void zolMusic_setLoop(zolMusic* music, bool loop) ZOL_NOEXCEPT;
ZOL_API bool zolMusic_getLoop(const zolMusic* music) ZOL_NOEXCEPT;
ZOL_API void zolMusic_setPan(zolMusic* music, unsigned int pan) ZOL_NOEXCEPT;
ZOL_API unsigned int zolMusic_getPan(const zolMusic* music) ZOL_NOEXCEPT;
/* A MOD, XM or S3M file (told by content); a relative path is taken from the executable's folder. ZOL_OK,
 * ZOL_ERROR_NO_MEMORY, ZOL_ERROR_UNSUPPORTED, ZOL_ERROR_NOT_FOUND or ZOL_ERROR_MALFORMED. */
ZOL_API int zolMusic_loadFile(zolMusic* music, const wchar_t* path) ZOL_NOEXCEPT;
/* The same with a UTF-8 path. */
ZOL_API int zolMusic_loadFileUtf8(zolMusic* music, const char* utf8Path) ZOL_NOEXCEPT;
/* A module image of size bytes, always copied (ZOL_LOAD_COPY is forced on). ZOL_OK,
 * ZOL_ERROR_NO_MEMORY (also for NULL data), ZOL_ERROR_UNSUPPORTED or ZOL_ERROR_MALFORMED. */
ZOL_API int zolMusic_loadMemory(zolMusic* music, const void* data, unsigned int size,
                                unsigned int flags) ZOL_NOEXCEPT;
/* The "PTMOD" resource with integer id in module (as for zolSound_loadResource); the module
 * is read in place, never copied. ZOL_OK, ZOL_ERROR_UNSUPPORTED, ZOL_ERROR_NOT_FOUND or
 * ZOL_ERROR_MALFORMED. */
ZOL_API int zolMusic_loadResource(zolMusic* music, zolModuleHandle module, unsigned long id,
                                  unsigned int flags) ZOL_NOEXCEPT;
/* What the last load found; the counts mean something while loaded is true. */
ZOL_API bool zolMusic_loaded(const zolMusic* music) ZOL_NOEXCEPT;
ZOL_API unsigned int zolMusic_tracks(const zolMusic* music) ZOL_NOEXCEPT;
ZOL_API unsigned int zolMusic_songLength(const zolMusic* music) ZOL_NOEXCEPT; /* order positions */
ZOL_API unsigned int zolMusic_patterns(const zolMusic* music) ZOL_NOEXCEPT;
/* Output frames at rate of one pass of the song (ZOL_PLAY_REPLAY | ZOL_PLAY_ONCE); 0 if none. */
ZOL_API unsigned long long zolMusic_duration(const zolMusic* music, unsigned int rate) ZOL_NOEXCEPT;

/* ---- Stream: Ogg Vorbis, Ogg Opus, FLAC, MP3 or WAVE music, decoded while it plays ---- */

/* The length of a file that does not tell it before it is decoded. */
#define ZOL_STREAM_UNKNOWN_LENGTH 0xFFFFFFFFFFFFFFFFull
/* An empty stream; NULL when out of memory. */
ZOL_API zolStream* zolStream_create(void) ZOL_NOEXCEPT;
/* Stops the channel that plays it, then frees it; NULL does nothing. */
ZOL_API void zolStream_destroy(zolStream* stream) ZOL_NOEXCEPT;
/* Opens the file in memory; copy false borrows it (it must outlive the stream). 0; -10 (also
 * for NULL data); -100 for a format or WAVE encoding it does not play, or a codec not built in
 * (zolStream_refusal says which); -300 for a damaged file. */
ZOL_API int zolStream_loadMemory(zolStream* stream, const void* data, size_t size, bool copy) ZOL_NOEXCEPT;
/* Opens a file (a relative name from the executable's folder) and reads it as it plays, a few
 * kilobytes at a time. The memory load's results, and -200 when it cannot be found or opened
 * (or the UTF-8 name is not valid), -300 for a folder or another file that is not a regular one. */
ZOL_API int zolStream_loadFile(zolStream* stream, const wchar_t* path) ZOL_NOEXCEPT;
ZOL_API int zolStream_loadFileUtf8(zolStream* stream, const char* utf8Path) ZOL_NOEXCEPT;
/* The "WAVE" resource with integer id in module (as for zolSound_loadResource), used in place.
 * The memory load's results, and -200 when there is no such resource. */
ZOL_API int zolStream_loadResource(zolStream* stream, zolModuleHandle module, unsigned long id) ZOL_NOEXCEPT;
ZOL_API void zolStream_unload(zolStream* stream) ZOL_NOEXCEPT;
ZOL_API bool zolStream_loaded(const zolStream* stream) ZOL_NOEXCEPT;
/* Why the last load gave -100, "" otherwise. */
ZOL_API const char* zolStream_refusal(const zolStream* stream) ZOL_NOEXCEPT;
/* "Ogg Vorbis", "Ogg Opus", "FLAC", "MP3", "WAVE"; NULL when not loaded. */
ZOL_API const char* zolStream_codec(const zolStream* stream) ZOL_NOEXCEPT;
ZOL_API unsigned int zolStream_rate(const zolStream* stream) ZOL_NOEXCEPT;
/* 1 or 2: files of more channels play mixed down to stereo. */
ZOL_API unsigned int zolStream_channels(const zolStream* stream) ZOL_NOEXCEPT;
/* Frames, or ZOL_STREAM_UNKNOWN_LENGTH. */
ZOL_API unsigned long long zolStream_length(const zolStream* stream) ZOL_NOEXCEPT;
/* The frames [start, end) a looping stream repeats: the file's LOOPSTART with LOOPLENGTH or
 * LOOPEND tags, else the whole file. start at or after end, or an end past a file of known
 * length, restores the file's own. */
ZOL_API void zolStream_loopRegion(zolStream* stream, unsigned long long start, unsigned long long end) ZOL_NOEXCEPT;
ZOL_API unsigned long long zolStream_loopStart(const zolStream* stream) ZOL_NOEXCEPT;
ZOL_API unsigned long long zolStream_loopEnd(const zolStream* stream) ZOL_NOEXCEPT;
ZOL_API void zolStream_setLoop(zolStream* stream, bool loop) ZOL_NOEXCEPT;
ZOL_API bool zolStream_getLoop(const zolStream* stream) ZOL_NOEXCEPT;
/* While looping: round the loop this many times, then on to the end; 0 (the default) for
 * ever. Counted afresh from each zolSpeaker_playStream and each seek; set it before playing. */
ZOL_API void zolStream_setLoopCount(zolStream* stream, unsigned int times) ZOL_NOEXCEPT;
ZOL_API unsigned int zolStream_getLoopCount(const zolStream* stream) ZOL_NOEXCEPT;
/* Frames of output mixed as silence because the stream's ring ran dry. */
ZOL_API unsigned long long zolStream_underruns(const zolStream* stream) ZOL_NOEXCEPT;

/* ---- Channel: a playback voice of either pool ---- */

/* Sets the volume; the gain becomes volume x the pool's group volume / 64. */
ZOL_API void zolChannel_setVolume(zolChannel* channel, unsigned int volume) ZOL_NOEXCEPT;
/* The gain the mixer applies (after the group volume), not the value last set. */
ZOL_API unsigned int zolChannel_getVolume(const zolChannel* channel) ZOL_NOEXCEPT;
/* The old fade-out, kept as it always behaved; for a fade over time use zolChannel_stopAfter or
 * zolChannel_fadeTo. It ignores ms and does not fade: a sound channel drops at once to about a
 * ninth of its volume and jumps to its last 4096 position units (a shorter sound stops); a music
 * channel stores a 24th of its volume, which its gain takes at the next group volume change. */
ZOL_API void zolChannel_setFadeout(zolChannel* channel, unsigned int ms) ZOL_NOEXCEPT;
/* The old fade-in, kept as it always behaved; for a fade over time use zolChannel_fadeTo. It
 * blocks the caller for about 30 x ms milliseconds and ends at volume 64 whatever was set: a
 * sound channel's volume starts at 0 and steps up one unit every ms milliseconds to 29, then
 * jumps to 64; a music channel only stores the levels (its gain takes the last at the next group
 * volume change). */
ZOL_API void zolChannel_setFadein(zolChannel* channel, unsigned int ms) ZOL_NOEXCEPT;
/* Frequency in Hz and speed (128 = natural rate) move together. */
ZOL_API void zolChannel_setFrequency(zolChannel* channel, unsigned int hz) ZOL_NOEXCEPT;
ZOL_API unsigned int zolChannel_getFrequency(const zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API void zolChannel_setSpeed(zolChannel* channel, unsigned int speed) ZOL_NOEXCEPT;
ZOL_API unsigned int zolChannel_getSpeed(const zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API void zolChannel_setLoop(zolChannel* channel, bool loop) ZOL_NOEXCEPT;
ZOL_API bool zolChannel_getLoop(const zolChannel* channel) ZOL_NOEXCEPT;
/* Music channel: the pan sets the spread of its track pairs. */
ZOL_API void zolChannel_setPan(zolChannel* channel, unsigned int pan) ZOL_NOEXCEPT;
ZOL_API unsigned int zolChannel_getPan(const zolChannel* channel) ZOL_NOEXCEPT;
/* Position and length: on a sound channel in units of 1 frame (8-bit mono), 2 frames (16-bit
 * mono, 8-bit stereo) or 4 frames (16-bit stereo); on a music channel order x 64 + row. */
ZOL_API void zolChannel_setPosition(zolChannel* channel, unsigned int position) ZOL_NOEXCEPT;
ZOL_API unsigned int zolChannel_getPosition(zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API unsigned int zolChannel_length(zolChannel* channel) ZOL_NOEXCEPT;
/* stop frees the channel; pause and resume act on a started channel only. */
ZOL_API void zolChannel_stop(zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API void zolChannel_pause(zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API void zolChannel_resume(zolChannel* channel) ZOL_NOEXCEPT;
/* Started and not paused. */
ZOL_API bool zolChannel_playing(const zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API bool zolChannel_paused(const zolChannel* channel) ZOL_NOEXCEPT;
/* Moves the volume linearly to volume over ms milliseconds of output, one unit at a time, and
 * returns at once. A new fade, a volume set or a stop replaces it; ms 0 sets it at once; a
 * stopped channel is left alone. */
ZOL_API void zolChannel_fadeTo(zolChannel* channel, unsigned int volume, unsigned int ms) ZOL_NOEXCEPT;
/* Fades to 0 over ms, then stops the channel (event ZOL_EVENT_FADED). */
ZOL_API void zolChannel_stopAfter(zolChannel* channel, unsigned int ms) ZOL_NOEXCEPT;
/* The id of the channel's current or last playback (0 before the first); every start gets
 * a new one, and events carry it. */
ZOL_API unsigned int zolChannel_playbackId(const zolChannel* channel) ZOL_NOEXCEPT;

/* ---- Positioned voices: the listener and each sound channel's place in space ---- */

/* OpenAL's listener and conventions: by default at the origin, still, facing -Z with +Y up;
 * the inverse clamped distance model (ZOL_DISTANCE_*); doppler factor 1, speed of sound 343.3
 * units a second. Any thread, open or not (kept across opens); the mixer takes them at its next
 * block. ZOL_OK, or ZOL_ERROR_BAD_VALUE for a value that is not finite (or a negative doppler
 * factor, a speed of sound not above 0, an unknown model), which changes nothing. */
ZOL_API int zolSpeaker_setListenerPosition(zolSpeaker* speaker, float x, float y, float z) ZOL_NOEXCEPT;
ZOL_API int zolSpeaker_setListenerVelocity(zolSpeaker* speaker, float x, float y, float z) ZOL_NOEXCEPT;
/* The direction faced (at) and up; a voice's pan follows how far it lies toward at x up. */
ZOL_API int zolSpeaker_setListenerOrientation(zolSpeaker* speaker, float atX, float atY, float atZ, float upX,
                                              float upY, float upZ) ZOL_NOEXCEPT;
ZOL_API int zolSpeaker_setDistanceModel(zolSpeaker* speaker, unsigned int model) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_getDistanceModel(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* f' = f x (c - k x vl) / (c - k x vs), vl and vs the listener's and the voice's speeds along the
 * line from voice to listener, each held below c / k; k 0 turns it off; the pitch stays in [0, 256]. */
ZOL_API int zolSpeaker_setDopplerFactor(zolSpeaker* speaker, float k) ZOL_NOEXCEPT;
ZOL_API int zolSpeaker_setSpeedOfSound(zolSpeaker* speaker, float c) ZOL_NOEXCEPT;
/* A sound channel's place: from the mixer's next block its gain follows the distance model and
 * its cone, its pan its direction (constant power), its pitch the doppler formula; changes glide
 * over a block. Each start of a sound on the channel clears all of it: start with
 * ZOL_PLAY_PAUSED, place, then zolChannel_resume. ZOL_OK; ZOL_ERROR_BAD_VALUE for a value that is
 * not finite or out of range (the voice stays as it was); ZOL_ERROR_UNSUPPORTED on a music
 * channel. */
ZOL_API int zolChannel_place(zolChannel* channel, float x, float y, float z) ZOL_NOEXCEPT;
/* Plays as a voice that is not positioned again (its volume and pan). */
ZOL_API int zolChannel_unplace(zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API bool zolChannel_placed(const zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API int zolChannel_setVelocity(zolChannel* channel, float x, float y, float z) ZOL_NOEXCEPT;
/* The cone's axis; (0, 0, 0), the default, sounds alike all round. */
ZOL_API int zolChannel_setDirection(zolChannel* channel, float x, float y, float z) ZOL_NOEXCEPT;
/* Whole opening angles in degrees (0..360; 360 and 360 by default) and the gain outside the
 * outer cone (0..1; 0 by default); between the cones the gain moves linearly. */
ZOL_API int zolChannel_setCone(zolChannel* channel, float innerDegrees, float outerDegrees,
                               float outerGain) ZOL_NOEXCEPT;
/* The distance model's reference distance (1), maximum distance (FLT_MAX) and rolloff (1), none
 * negative. */
ZOL_API int zolChannel_setDistances(zolChannel* channel, float reference, float maximum, float rolloff) ZOL_NOEXCEPT;
/* ZOL_PAN_LINEAR (the default) or ZOL_PAN_CONSTANT_POWER for a sound channel that is not placed. */
ZOL_API int zolChannel_setPanLaw(zolChannel* channel, unsigned int law) ZOL_NOEXCEPT;
ZOL_API unsigned int zolChannel_getPanLaw(const zolChannel* channel) ZOL_NOEXCEPT;

/* ---- Buses, effects and the master limiter ---- */

/* Buses take the sends of playbacks (zolChannel_send) and play them through an effect, a gain
 * and a ducker into the output, beside the playbacks' dry sound. zolSpeaker_setBuses(n) before
 * open (0..ZOL_BUS_LIMIT, kept across opens; ZOL_ERROR_ALREADY_OPEN while open,
 * ZOL_ERROR_BAD_VALUE past the limit); open makes buses 1..n, plain at gain 1. A bus's tail
 * plays on after its last playback ends and costs nothing once it has died away. The bus
 * setters work from any thread while open (ZOL_ERROR_NOT_OPEN otherwise) and give
 * ZOL_ERROR_BAD_VALUE, changing nothing, for a bus the speaker lacks or a value that is not
 * a finite number within its range. */
ZOL_API int zolSpeaker_setBuses(zolSpeaker* speaker, unsigned int count) ZOL_NOEXCEPT;
ZOL_API unsigned int zolSpeaker_getBuses(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* The bus's output gain, 0..4. */
ZOL_API int zolSpeaker_setBusGain(zolSpeaker* speaker, unsigned int bus, float gain) ZOL_NOEXCEPT;
/* An echo: delaySeconds 0.001..1, feedback 0..0.95, damping 0..1 (each repeat loses more highs). */
ZOL_API int zolSpeaker_setBusEcho(zolSpeaker* speaker, unsigned int bus, float delaySeconds, float feedback,
                                  float damping) ZOL_NOEXCEPT;
/* A Freeverb-type reverb (eight damped combs into four allpasses a side) that falls by 60 dB
 * in decaySeconds (0.1..30); damping 0..1 shortens the decay of the highs. */
ZOL_API int zolSpeaker_setBusReverb(zolSpeaker* speaker, unsigned int bus, float decaySeconds,
                                    float damping) ZOL_NOEXCEPT;
/* No effect: the bus adds its input at its gain. */
ZOL_API int zolSpeaker_setBusPlain(zolSpeaker* speaker, unsigned int bus) ZOL_NOEXCEPT;
/* Filters the bus's input before its effect through *filter, as zolChannel_setFilter does a
 * playback (ZOL_FILTER_NONE ends it); later changes and the end glide. */
ZOL_API int zolSpeaker_setBusFilter(zolSpeaker* speaker, unsigned int bus, const zolFilter* filter) ZOL_NOEXCEPT;
/* While keyBus's input is above -60 dB of full scale, the bus's gain goes down to duckedGain
 * (0..1) over attackSeconds and back over releaseSeconds (0..10 each); keyBus 0 ends it. */
ZOL_API int zolSpeaker_setBusDucking(zolSpeaker* speaker, unsigned int bus, unsigned int keyBus, float duckedGain,
                                     float attackSeconds, float releaseSeconds) ZOL_NOEXCEPT;
/* Opt-in master limiter: the output stays within full scale with a look-ahead of at most 2 ms
 * (the output lags by as much) and a smooth 50 ms recovery. Off by default (sums clamp); kept
 * across opens. */
ZOL_API void zolSpeaker_setLimiter(zolSpeaker* speaker, bool on) ZOL_NOEXCEPT;
ZOL_API bool zolSpeaker_getLimiter(const zolSpeaker* speaker) ZOL_NOEXCEPT;
/* Sends the channel's current playback to bus (0 ends the send) at level 0..1, after its
 * volume and pan; dry false leaves its dry sound out. Every start begins unsent; a send to a
 * bus the speaker lacks is ignored. ZOL_ERROR_BAD_VALUE for a level that is not a number in
 * 0..1 or a bus past ZOL_BUS_LIMIT. */
ZOL_API int zolChannel_send(zolChannel* channel, unsigned int bus, float level, bool dry) ZOL_NOEXCEPT;
ZOL_API unsigned int zolChannel_sendBus(const zolChannel* channel) ZOL_NOEXCEPT;
ZOL_API float zolChannel_sendLevel(const zolChannel* channel) ZOL_NOEXCEPT;

/* ---- Channel filter (zolFilter.h) ---- */

/* Filters the sound channel's playback through *filter (type ZOL_FILTER_NONE ends it): ZOL_OK;
 * ZOL_ERROR_BAD_VALUE, changing nothing, for a NULL filter, an unknown type or a value NaN,
 * infinite or out of its range; ZOL_ERROR_UNSUPPORTED on a music channel. Any thread. Set before the playback's
 * first mixed frame (start it paused) it applies from that frame; later changes and the end
 * glide over ZOL_FILTER_GLIDE_FRAMES. Every start begins unfiltered. */
ZOL_API int zolChannel_setFilter(zolChannel* channel, const zolFilter* filter) ZOL_NOEXCEPT;

/* ---- Render driver: no device, the caller pulls the mix ---- */

/* A closed render driver; NULL when out of memory. */
ZOL_API zolRenderDriver* zolRenderDriver_create(void) ZOL_NOEXCEPT;
/* Frees the driver; NULL does nothing. Close or destroy the speaker that uses it first. */
ZOL_API void zolRenderDriver_destroy(zolRenderDriver* driver) ZOL_NOEXCEPT;
/* Mixes bytes bytes (a multiple of 8) of the opened output format into buffer: ZOL_OK;
 * 1 when suspended (buffer filled with silence); ZOL_ERROR_NOT_OPEN; ZOL_ERROR_INVALID for
 * a bad byte count (buffer untouched). */
ZOL_API int zolRenderDriver_render(zolRenderDriver* driver, unsigned char* buffer, int bytes) ZOL_NOEXCEPT;
/* The same object as a zolDriver, for zolSpeaker_openDriver. */
ZOL_API zolDriver* zolRenderDriver_driver(zolRenderDriver* driver) ZOL_NOEXCEPT;

/* ---- Device driver: a chosen output device and block length ---- */

/* A closed driver for the named output device: NULL or "" for the default one; on Linux an
 * ALSA PCM name such as "hw:0,0", "pulse" or "pulse:SINK" for a sound server's output, or
 * "null" for the silent device that keeps real time (zolDeviceList_create lists them); on
 * Windows a device's product name. Blocks last blockMs milliseconds (2..30, values outside
 * clamped; 30 is what zolSpeaker_open uses); the ring holds the speaker's buffer length in
 * whole blocks, 4 to 32. Open a speaker on it with zolSpeaker_openDriver and
 * zolWinMM_driver; a device that cannot be opened gives ZOL_ERROR_INVALID there, as an
 * invalid format does (zolWinMM_refusal tells them apart). NULL when out of memory. */
ZOL_API zolWinMM* zolWinMM_create(const char* device, unsigned int blockMs) ZOL_NOEXCEPT;
/* Frees the driver; NULL does nothing. Close or destroy the speaker that uses it first. */
ZOL_API void zolWinMM_destroy(zolWinMM* driver) ZOL_NOEXCEPT;
/* The same object as a zolDriver, for zolSpeaker_openDriver. */
ZOL_API zolDriver* zolWinMM_driver(zolWinMM* driver) ZOL_NOEXCEPT;
/* While open: true when output goes to the null device (asked for, no sound card for the
 * default device, or the device failed for good while playing). */
ZOL_API bool zolWinMM_onNullDevice(const zolWinMM* driver) ZOL_NOEXCEPT;
/* The block length in force in milliseconds. */
ZOL_API unsigned int zolWinMM_blockLength(const zolWinMM* driver) ZOL_NOEXCEPT;
/* While open, the ring's length in milliseconds (whole blocks); 0 while closed. */
ZOL_API unsigned int zolWinMM_bufferLength(const zolWinMM* driver) ZOL_NOEXCEPT;
/* While open, how often the output ran dry because a block came too late (counted on Linux;
 * always 0 on Windows). */
ZOL_API unsigned int zolWinMM_underruns(const zolWinMM* driver) ZOL_NOEXCEPT;
/* While open, the name of the device played on now (see ZOL_EVENT_DEVICE_CHANGED), cut to size
 * bytes with the terminator; returns the whole name's length. "" while closed and on Windows. */
ZOL_API unsigned int zolWinMM_outputDevice(const zolWinMM* driver, char* name, unsigned int size) ZOL_NOEXCEPT;
/* While open, moves the output to another device (NULL or "" for the default) with the voices
 * playing on: ZOL_OK, ZOL_ERROR_NOT_OPEN, or ZOL_ERROR_INVALID when it cannot be opened or the
 * output cannot switch (on the null device, on Windows; zolWinMM_refusal says why). */
ZOL_API int zolWinMM_switchDevice(zolWinMM* driver, const char* name) ZOL_NOEXCEPT;
/* Why the driver's last open failed, as a short English text (such as "ALSA could not open
 * hw:9,9: No such file or directory"); "" before the first open and after one that
 * succeeded. Valid until the driver's next open or its destruction. */
ZOL_API const char* zolWinMM_refusal(const zolWinMM* driver) ZOL_NOEXCEPT;

/* ---- Output devices: what zolWinMM_create can be given as its device ---- */

/* The output devices as found now (see zolDeviceList.hpp for how they are named: on Linux
 * "pulse" and "pulse:SINK" for a sound server's outputs, else ALSA PCM names, and "null"
 * last); NULL when out of memory. May wait up to half a second for a sound server that does
 * not answer. */
ZOL_API zolDeviceList* zolDeviceList_create(void) ZOL_NOEXCEPT;
/* Frees the list and its texts; NULL does nothing. */
ZOL_API void zolDeviceList_destroy(zolDeviceList* list) ZOL_NOEXCEPT;
ZOL_API unsigned int zolDeviceList_count(const zolDeviceList* list) ZOL_NOEXCEPT;
/* The name that opens device index (0 .. count - 1), and a description for people; valid
 * while the list lives, NULL past the end. */
ZOL_API const char* zolDeviceList_name(const zolDeviceList* list, unsigned int index) ZOL_NOEXCEPT;
ZOL_API const char* zolDeviceList_description(const zolDeviceList* list, unsigned int index) ZOL_NOEXCEPT;

/* ---- Utility ---- */

/* A short English text for a result code (also for an unknown one); never NULL, static. */
ZOL_API const char* zolUtility_resultText(int code) ZOL_NOEXCEPT;
/* The library's version: major * 10000 + minor * 100 + patch (see ZOL_VERSION_NUMBER). */
ZOL_API unsigned int zolUtility_version(void) ZOL_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif

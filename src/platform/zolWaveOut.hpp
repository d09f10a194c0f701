// The waveform output device the driver plays through: blocks are written to a queue,
// played one after the other in the order written, and each finished block is reported
// through the device's done notice.
#ifndef ZOL_PLATFORM_WAVE_OUT_HPP
#define ZOL_PLATFORM_WAVE_OUT_HPP

#ifdef _WIN32
#include <windows.h>
#include <mmsystem.h>
#endif

struct zolWaveDevice;
struct zolSemaphore;
struct zolEvent;

// The done notice: a block that was written is finished (played or handed back by a reset).
const unsigned int ZOL_WOM_DONE = 0x3BD;

// Called on the device's own context for each notice; instance is the value given to open.
typedef void (*zolWaveOutProc)(zolWaveDevice* device, unsigned int message, void* instance);

// The PCM format, field for field the platform's format record.
struct zolPcmFormat {
    unsigned short channels;
    unsigned int samplesPerSec;
    unsigned int avgBytesPerSec;
    unsigned short blockAlign;
    unsigned short bitsPerSample;
};

// One block header: the driver sets only its data and length; the device owns the rest.
#ifdef _WIN32
struct zolWaveBlock {
    WAVEHDR header;
};
#else
struct zolWaveBlock {
    unsigned char* data;
    unsigned int length;
    zolWaveBlock* next; // the device's queue
};
#endif

// Clears the whole header, then sets its data and length.
void zolWaveBlockReset(zolWaveBlock* block, unsigned char* data, unsigned int length);
unsigned char* zolWaveBlockData(const zolWaveBlock* block);
unsigned int zolWaveBlockLength(const zolWaveBlock* block);

// Opens the named output device (null or "" for the default one) for blocks of blockBytes;
// 0 on success. A device that refuses writes why into refusal (refusalSize bytes with the
// terminator) as a short English text; on success refusal is "".
int zolWaveOutOpen(zolWaveDevice** device, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                   zolWaveOutProc proc, void* instance, char* refusal, unsigned int refusalSize);
void zolWaveOutPrepareHeader(zolWaveDevice* device, zolWaveBlock* block);
// Appends the block to the queue; playing starts at once unless the device is paused.
void zolWaveOutWrite(zolWaveDevice* device, zolWaveBlock* block);
void zolWaveOutUnprepareHeader(zolWaveDevice* device, zolWaveBlock* block);
// Holds / continues the output where it is; queued blocks stay queued.
void zolWaveOutPause(zolWaveDevice* device);
void zolWaveOutRestart(zolWaveDevice* device);
// Stops the output and hands every queued block back as finished, in order.
void zolWaveOutReset(zolWaveDevice* device);
void zolWaveOutClose(zolWaveDevice* device);
// Moves the open output to the named device (null or "" for the default one) from the next
// block on; the queue and its notices stay as they are. 0 on success; else the output stays
// where it was (or on the null device) and refusal says why.
int zolWaveOutSwitch(zolWaveDevice* device, const char* name, const zolPcmFormat* format, unsigned int blockBytes,
                     char* refusal, unsigned int refusalSize);
// The refill thread's one sleep: until a block has finished (takes its notice, counted on
// doneSemaphore by the device's proc, and gives true) or stopEvent is set (resets it and
// gives false); a finished block goes before the stop. On Linux the null device has no
// thread of its own: this wait is its clock and takes its notices directly.
bool zolWaveOutWaitForDone(zolWaveDevice* device, zolSemaphore* doneSemaphore, zolEvent* stopEvent);
// True when the open device only keeps time and makes no sound (the null device), also
// once a device that failed for good has been replaced by it.
bool zolWaveOutIsSilent(const zolWaveDevice* device);
// How often the output moved to another device since open (the server moved its stream, or
// the device failed and the null device took over); any thread may ask.
unsigned int zolWaveOutMoves(const zolWaveDevice* device);
// The name of the device the output plays on now, cut to size bytes with the terminator.
void zolWaveOutName(const zolWaveDevice* device, char* name, unsigned int size);
// How often the output ran dry since open (a block came too late) and was restarted.
unsigned int zolWaveOutUnderruns(const zolWaveDevice* device);

#endif

// The waveform-audio output driver: a ring of blocks (30 ms each unless asked otherwise)
// kept queued on a device and a refill thread that mixes each finished block under the
// driver's lock.
#ifndef ZOL_WINMM_HPP
#define ZOL_WINMM_HPP

#include "zolDriver.hpp"

struct zolWaveDevice;
struct zolWaveBlock;
struct zolThread;
struct zolEvent;
struct zolSemaphore;
class zolLock;

class ZOL_API zolWinMM : public zolDriver {
    friend struct zolTestAccess;
    friend struct zolSpeakerState; // the idle pause of zolSpeaker::idleSuspend

public:
    zolWinMM();
    // device: a device name of the platform (on Linux "pulse" or "pulse:SINK" for a sound
    // server's output, an ALSA PCM such as "hw:0,0", or "null" for a device that only keeps
    // time; on Windows a device's product name; zolDeviceList lists them); null or "" is the
    // default device: on Linux the sound server when one answers, else ALSA's default, else
    // the null device (ZOL_AUDIO_DRIVER=pulse|alsa|null in the environment picks one). A
    // device that cannot be opened makes open give -1, as an invalid format does; refusal() tells
    // the two apart.
    explicit zolWinMM(const char* device);
    // blockMs: the length of one block, 2..30 ms (values outside are clamped; 30 is the
    // default). The ring then holds bufferFrames / blockMs blocks, 4 to 32 of them: shorter
    // blocks bring sound out sooner, at the cost of more wake-ups of the refill thread.
    zolWinMM(const char* device, unsigned int blockMs);
    ~zolWinMM() override;

    int open(const AudioSpec* spec, unsigned int bufferFrames, AudioCallback callback, void* user) override;
    int close() override;
    void enterCriticalSection() override;
    void leaveCriticalSection() override;
    void suspend() override;
    void resume() override;

    // True while open on the null device, which keeps time but makes no sound: "null" was
    // asked for, or the default device could not be opened (no sound card).
    bool onNullDevice() const;
    // The block length in force, in ms.
    unsigned int blockLength() const;
    // While open, the ring's length in ms (blocks x block length, as the request was
    // rounded to 4..32 whole blocks); 0 while closed.
    unsigned int bufferLength() const;
    // While open, how often the output ran dry because a block came too late, and was
    // restarted (counted on Linux; waveOut gives no notice of it); 0 while closed.
    unsigned int underruns() const;
    // Why the last open (or switchDevice) failed, as a short English text (such as "ALSA could not open hw:9,9:
    // No such file or directory" or "unsupported format: 0 Hz"); "" before the first open and
    // after one that succeeded.
    const char* refusal() const;
    // While open, the name of the device the output plays on now, cut to size bytes with the
    // terminator; the length of the whole name is returned. It changes where the output moves
    // (each move is a ZOL_EVENT_DEVICE_CHANGED event): "pulse:SINK" as the server moves the
    // stream, "null" once the device failed. "" (0) while closed, and on Windows.
    unsigned int outputDevice(char* name, unsigned int size) const;
    unsigned int deviceMoves() const override;
    // While open, moves the output to another device (a name as for the constructor; null or
    // "" is the default device) without a stop: the ring and the voices play on, what the old
    // device still held is lost, and the move is a ZOL_EVENT_DEVICE_CHANGED event. Later opens
    // use that device too. ZOL_OK; ZOL_ERROR_NOT_OPEN; ZOL_ERROR_INVALID when the device cannot
    // be opened, or the output is on the null device or on Windows, which cannot switch
    // (refusal() says which; the output stays where it was). Not while close() runs.
    int switchDevice(const char* name);

private:
    static unsigned int waveThreadProc(void* driver);
    static void waveOutProc(zolWaveDevice* device, unsigned int message, void* instance);
    void refillNextBlock();
    // The idle pause, under the lock. From the callback: once this block is queued, the output
    // stops and the refill thread sleeps until woken. From any thread: ends such a pause.
    void idleAfterThisBlock();
    void wakeFromIdle();
    bool sleepWhileIdle();
    void releaseDevice();
    void releaseEvents();
    int refuse(int result, const char* why);

    zolWinMM(const zolWinMM&) = delete;
    zolWinMM& operator=(const zolWinMM&) = delete;

    char* deviceName;
    zolWaveDevice* device;
    zolWaveBlock* headers;
    unsigned int bufferCount;
    unsigned int nextBuffer;
    zolThread* thread;
    unsigned int threadId;
    zolEvent* threadDoneEvent;
    zolEvent* stopEvent;
    zolEvent* wakeEvent;
    zolSemaphore* doneSemaphore;
    zolLock* criticalSection;
    AudioSpec spec;
    unsigned char* bufferMemory;
    unsigned int frameBytes;
    unsigned int bufferBytes;
    unsigned int totalBytes;
    AudioCallback callback;
    void* userData;
    bool opened;
    bool suspended;
    unsigned int blockMs;
    bool closingSuspended;
    bool idleAsked; // the refill thread's own
    bool idle;      // under the lock: the thread sleeps, or is about to, until woken
    char refusalText[128];
};

#endif

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <atomic>
#include <new>

#include "platform/windows/zolWasapiEndpoints.hpp"
#include "platform/windows/zolWindowsDevice.hpp"

namespace {

// How long the host waits for the device's thread to open.
const DWORD ANSWER_MS = 500;
// How long a reset and close wait for the thread before they leave it to itself: a healthy
// engine answers within one of its periods, a hung one (a driver stuck in a call) never may.
const DWORD HANG_BOUND_MS = 200;
// 100-ns units a millisecond, WASAPI's unit of time.
const REFERENCE_TIME UNITS_PER_MS = 10000;

template <class T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

class zolWasapiStream;

// Tells the device when the system's default output changes; runs on a thread of the
// system's, so it only raises a flag for the device's thread.
class zolDefaultWatch : public IMMNotificationClient {
public:
    explicit zolDefaultWatch(zolWasapiStream* device) : device(device) {}
    virtual ~zolDefaultWatch() {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    zolWasapiStream* device;
    std::atomic<ULONG> references{1};
};

// A shared-mode stream, event driven, on a thread of its own that holds every COM object (in
// the multithreaded apartment, whatever the host's thread uses). The stream holds two blocks,
// as ALSA's two periods do; the thread tops it up from the queue of written blocks at each of
// the engine's events, and a block is finished once all of it is in the stream. Opened on the
// default endpoint, the output follows the system's default. Everything the host and the
// thread share is under the lock, which the thread never holds inside a call of the engine's,
// so that an engine that hangs costs the host at most HANG_BOUND_MS in a reset and in close.
// This object belongs to the device while the thread answers; once close has left a stuck
// thread to itself, it belongs to the thread, which frees it if its call ever returns. From
// close on, the thread touches no block and sends no notice.
class zolWasapiStream {
public:
    zolWasapiStream(const char* wanted, const zolDeviceRequest& request, zolWasapiClientWrap wrap)
        : following(wanted == nullptr), wrap(wrap), proc(request.proc), instance(request.instance),
          frameBytes(request.format.blockAlign), blockBytes(request.blockBytes), format(request.format) {
        InitializeCriticalSection(&lock);
        if (wanted) snprintf(wantedName, sizeof wantedName, "%s", wanted);
    }

    ~zolWasapiStream() {
        if (thread) CloseHandle(thread);
        if (command) CloseHandle(command);
        if (answered) CloseHandle(answered);
        if (audio) CloseHandle(audio);
        DeleteCriticalSection(&lock);
    }

    // The device's close: frees this once the thread has ended, or leaves it to a thread that
    // does not end within the bound (or that a reset gave up on already).
    void close() {
        EnterCriticalSection(&lock);
        closing = true;
        const bool waiting = thread && !abandoned;
        LeaveCriticalSection(&lock);
        // Waits for a tick that runs: it only takes the lock, which no engine call holds.
        if (keeper) DeleteTimerQueueTimer(nullptr, keeper, INVALID_HANDLE_VALUE);
        keeper = nullptr;
        SetEvent(command);
        if (waiting) WaitForSingleObject(thread, HANG_BOUND_MS);
        EnterCriticalSection(&lock);
        const bool ended = !thread || exited;
        if (!ended) orphaned = true;
        LeaveCriticalSection(&lock);
        if (!ended) return;
        // Past its last touch of this: it only has to leave our code.
        if (thread) WaitForSingleObject(thread, INFINITE);
        delete this;
    }

    // Runs the thread and waits for the stream to open; false (the refusal written) when it does not.
    bool open(const zolDeviceRequest& request) {
        command = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        answered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        audio = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!command || !answered || !audio) {
            snprintf(request.refusal, request.refusalSize, "no event left for WASAPI");
            return false;
        }
        thread = CreateThread(nullptr, 0, &zolWasapiStream::run, this, 0, nullptr);
        if (!thread) {
            snprintf(request.refusal, request.refusalSize, "could not start WASAPI's thread");
            return false;
        }
        if (WaitForSingleObject(answered, 5 * ANSWER_MS) != WAIT_OBJECT_0) {
            snprintf(request.refusal, request.refusalSize, "WASAPI did not answer");
            return false;
        }
        if (!answeredOpen()) {
            snprintf(request.refusal, request.refusalSize, "%s", openFailure);
            return false;
        }
        return true;
    }

    void write(zolWaveBlock* block) {
        EnterCriticalSection(&lock);
        block->header.lpNext = nullptr;
        if (tail) tail->header.lpNext = &block->header;
        else head = block;
        tail = block;
        LeaveCriticalSection(&lock);
        SetEvent(command);
    }

    void setPaused(bool pausing) {
        EnterCriticalSection(&lock);
        paused = pausing;
        LeaveCriticalSection(&lock);
        SetEvent(command);
    }

    // Returns once every written block has had its notice; a thread that does not answer in
    // time leaves them to this call, and close then does not wait for it again. From then on
    // a timer of the system's keeps the time in its place, silently, as the null device does
    // on Linux, so that the ring goes on turning: one move.
    void reset() {
        EnterCriticalSection(&lock);
        const bool left = abandoned;
        if (left) handBackAll();
        LeaveCriticalSection(&lock);
        if (left) return;
        ResetEvent(answered); // a late answer to a reset given up on
        EnterCriticalSection(&lock);
        resetRequested = true;
        LeaveCriticalSection(&lock);
        SetEvent(command);
        const bool done = WaitForSingleObject(answered, HANG_BOUND_MS) == WAIT_OBJECT_0;
        EnterCriticalSection(&lock);
        const bool givingUp = !done && resetRequested;
        if (givingUp) {
            resetRequested = false;
            abandoned = true;
            handBackAll();
            due = GetTickCount64();
        }
        LeaveCriticalSection(&lock);
        if (!givingUp) return;
        takenOver.store(true);
        const DWORD period = blockMs() > 0 ? blockMs() : 1;
        if (CreateTimerQueueTimer(&keeper, nullptr, &keepTimeTick, this, period, period, WT_EXECUTEDEFAULT))
            moveCount.fetch_add(1);
        else
            keeper = nullptr;
    }

    unsigned int moves() const { return moveCount.load(); }
    unsigned int underruns() const { return underrunCount.load(); }
    bool silent() const { return lost.load() || takenOver.load(); }
    void name(char* out, unsigned int size) const {
        EnterCriticalSection(&lock);
        if (size > 0) snprintf(out, size, "%s", silent() ? "" : endpointName);
        LeaveCriticalSection(&lock);
    }

    // From the system's thread: the stream moves at the device's next wake.
    void defaultChanged() {
        if (!following) return;
        EnterCriticalSection(&lock);
        moveAsked = true;
        LeaveCriticalSection(&lock);
        SetEvent(command);
    }

    zolWaveDevice* owner = nullptr; // named in the notices

private:
    bool answeredOpen() {
        EnterCriticalSection(&lock);
        const bool result = opened;
        LeaveCriticalSection(&lock);
        return result;
    }

    // Under the lock: each block's notice, in order.
    void handBackAll() {
        while (head) finishHead();
    }

    // On the thread: a stream on the endpoint wanted (null: the default), started unless paused.
    bool openStream(const char* wanted, char* failure, unsigned int size) {
        IMMDevice* endpoint = zolFindEndpoint(enumerator, wanted);
        if (!endpoint) {
            snprintf(failure, size, wanted ? "no WASAPI endpoint named %s" : "WASAPI has no default endpoint", wanted);
            return false;
        }
        IAudioClient* newClient = nullptr;
        IAudioRenderClient* newRender = nullptr;
        WAVEFORMATEX wave = zolWaveFormatEx(format);
        const REFERENCE_TIME duration =
            static_cast<REFERENCE_TIME>(2) * blockBytes / frameBytes * 1000 * UNITS_PER_MS / format.samplesPerSec;
        // The engine converts the format to its own and resamples.
        const DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                            AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        UINT32 frames = 0;
        HRESULT result = endpoint->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                            reinterpret_cast<void**>(&newClient));
        if (SUCCEEDED(result) && wrap) newClient = wrap(newClient);
        if (SUCCEEDED(result))
            result = newClient->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, duration, 0, &wave, nullptr);
        if (SUCCEEDED(result)) result = newClient->SetEventHandle(audio);
        if (SUCCEEDED(result)) result = newClient->GetBufferSize(&frames);
        if (SUCCEEDED(result))
            result = newClient->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&newRender));
        char named[128];
        zolEndpointName(enumerator, endpoint, named, sizeof named);
        endpoint->Release();
        if (FAILED(result)) {
            release(newClient);
            snprintf(failure, size, "WASAPI could not play %u Hz %u-bit on %s: error 0x%08lx",
                     format.samplesPerSec, static_cast<unsigned int>(format.bitsPerSample), named,
                     static_cast<unsigned long>(result));
            return false;
        }
        EnterCriticalSection(&lock);
        snprintf(endpointName, sizeof endpointName, "%s", named);
        lost.store(false);
        LeaveCriticalSection(&lock);
        if (client) client->Stop();
        release(render);
        release(client);
        client = newClient;
        render = newRender;
        bufferFrames = frames;
        running = false;
        return true;
    }

    // On the thread: the stream is topped up, and runs while not paused (it starts with what
    // it holds, so that it does not start on silence). The engine's calls are made outside
    // the lock; only the copy out of the blocks is under it.
    void feed(bool pausing) {
        if (!client) return;
        if (pausing) {
            if (running) client->Stop();
            running = false;
            return;
        }
        UINT32 padding = 0;
        HRESULT result = client->GetCurrentPadding(&padding);
        // Every frame the stream held has played before a refill: the engine played silence.
        // Counted once a starving, as a late block on the other devices starts a new run.
        if (SUCCEEDED(result) && running && padding == 0 && !starved) {
            underrunCount.fetch_add(1);
            starved = true;
        }
        const UINT32 room = SUCCEEDED(result) && padding < bufferFrames ? bufferFrames - padding : 0;
        if (room > 0 && queued()) {
            BYTE* data = nullptr;
            result = render->GetBuffer(room, &data);
            if (SUCCEEDED(result)) {
                const UINT32 frames = takeFrames(data, room);
                result = render->ReleaseBuffer(frames, 0);
                if (frames > 0) starved = false;
            }
        }
        // An endpoint that went (unplugged, disabled): the default takes over.
        if (result == AUDCLNT_E_DEVICE_INVALIDATED) {
            EnterCriticalSection(&lock);
            lost.store(true);
            moveAsked = true;
            due = GetTickCount64();
            LeaveCriticalSection(&lock);
            return;
        }
        if (!running && SUCCEEDED(client->Start())) {
            running = true;
            starved = false;
        }
    }

    bool queued() {
        EnterCriticalSection(&lock);
        const bool any = head && !closing;
        LeaveCriticalSection(&lock);
        return any;
    }

    // Copies up to room frames of the queue to data, finishing each block that is all in; the
    // frames copied. Nothing once close has begun: the blocks may be freed.
    UINT32 takeFrames(BYTE* data, UINT32 room) {
        UINT32 copied = 0;
        EnterCriticalSection(&lock);
        while (room > copied && head && !closing) {
            const unsigned int length = head->header.dwBufferLength / frameBytes * frameBytes;
            UINT32 frames = (length - offset) / frameBytes;
            if (frames > room - copied) frames = room - copied;
            memcpy(data + copied * frameBytes, head->header.lpData + offset, frames * frameBytes);
            offset += frames * frameBytes;
            copied += frames;
            if (offset >= length) finishHead();
        }
        LeaveCriticalSection(&lock);
        return copied;
    }

    // Under the lock, on the thread, with no stream: blocks finish at the pace of the format,
    // so the ring keeps turning while no endpoint plays.
    void keepTime() {
        const ULONGLONG now = GetTickCount64();
        if (paused || !head || closing) {
            due = now;
            return;
        }
        if (now < due) return;
        due += blockMs();
        finishHead();
    }

    // Under the lock: the first block is out of the queue, and its notice follows.
    void finishHead() {
        zolWaveBlock* done = head;
        head = reinterpret_cast<zolWaveBlock*>(done->header.lpNext);
        if (!head) tail = nullptr;
        done->header.lpNext = nullptr;
        offset = 0;
        proc(owner, ZOL_WOM_DONE, instance);
    }

    DWORD blockMs() const { return static_cast<DWORD>(1000ull * blockBytes / format.avgBytesPerSec); }

    // On the system's timer thread, once a reset gave up on the device's thread.
    static void CALLBACK keepTimeTick(void* self, BOOLEAN) {
        zolWasapiStream* stream = static_cast<zolWasapiStream*>(self);
        EnterCriticalSection(&stream->lock);
        stream->keepTime();
        LeaveCriticalSection(&stream->lock);
    }

    // The thread frees this itself when close has left it.
    static DWORD WINAPI run(void* self) {
        zolWasapiStream* stream = static_cast<zolWasapiStream*>(self);
        stream->work();
        EnterCriticalSection(&stream->lock);
        stream->exited = true;
        const bool orphaned = stream->orphaned;
        LeaveCriticalSection(&stream->lock);
        if (orphaned) delete stream;
        return 0;
    }

    void work() {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                          __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator));
        bool opening = SUCCEEDED(result) && openStream(following ? nullptr : wantedName, openFailure, sizeof openFailure);
        if (SUCCEEDED(result) && !opening && !openFailure[0]) snprintf(openFailure, sizeof openFailure, "WASAPI failed");
        if (FAILED(result)) snprintf(openFailure, sizeof openFailure, "WASAPI is not there: error 0x%08lx",
                                     static_cast<unsigned long>(result));
        zolDefaultWatch* watch = nullptr;
        if (opening) {
            watch = new (std::nothrow) zolDefaultWatch(this);
            if (watch && FAILED(enumerator->RegisterEndpointNotificationCallback(watch))) release(watch);
        }
        EnterCriticalSection(&lock);
        opened = opening;
        LeaveCriticalSection(&lock);
        SetEvent(answered);
        while (opening) {
            const HANDLE wakes[2] = {command, audio};
            WaitForMultipleObjects(2, wakes, FALSE, client && !lost.load() ? INFINITE : blockMs());
            EnterCriticalSection(&lock);
            const bool moving = moveAsked;
            const bool resetting = resetRequested;
            const bool pausing = paused;
            const bool left = abandoned;
            moveAsked = false;
            if (closing) {
                LeaveCriticalSection(&lock);
                break;
            }
            LeaveCriticalSection(&lock);
            // Back from a call a reset gave up on: the timer keeps the time now, until close.
            if (left) continue;
            if (moving) {
                char failure[160];
                if (openStream(nullptr, failure, sizeof failure)) moveCount.fetch_add(1);
            }
            if (resetting) {
                if (client) {
                    client->Stop();
                    client->Reset();
                    running = false;
                }
                EnterCriticalSection(&lock);
                // Unless the reset was given up on meanwhile, and its blocks handed back.
                if (resetRequested) {
                    handBackAll();
                    resetRequested = false;
                    SetEvent(answered);
                }
                LeaveCriticalSection(&lock);
            }
            if (lost.load()) {
                EnterCriticalSection(&lock);
                keepTime();
                LeaveCriticalSection(&lock);
            } else {
                feed(pausing);
            }
        }
        if (watch) {
            enumerator->UnregisterEndpointNotificationCallback(watch);
            release(watch);
        }
        if (client) client->Stop();
        release(render);
        release(client);
        release(enumerator);
        if (SUCCEEDED(com)) CoUninitialize();
    }

    const bool following;
    const zolWasapiClientWrap wrap;
    char wantedName[128] = {};
    zolWaveOutProc proc;
    void* instance;
    unsigned int frameBytes;
    unsigned int blockBytes;
    zolPcmFormat format;
    HANDLE thread = nullptr;
    HANDLE command = nullptr;  // the host's calls wake the thread
    HANDLE answered = nullptr; // the thread opened, or did a reset
    HANDLE audio = nullptr;    // the engine wants data
    char openFailure[200] = {}; // written by the thread before answered is set
    std::atomic<unsigned int> moveCount{0};
    std::atomic<unsigned int> underrunCount{0};
    std::atomic<bool> lost{false}; // no endpoint plays: the thread keeps the time
    std::atomic<bool> takenOver{false}; // a reset gave up on the thread: the timer keeps the time
    HANDLE keeper = nullptr;            // that timer; the host's alone

    // The thread's alone.
    IMMDeviceEnumerator* enumerator = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    UINT32 bufferFrames = 0;
    bool running = false;
    bool starved = false; // the underrun of this starving is counted

    mutable CRITICAL_SECTION lock;
    char endpointName[128] = {};
    zolWaveBlock* head = nullptr;
    zolWaveBlock* tail = nullptr;
    unsigned int offset = 0; // bytes of head already in the stream
    ULONGLONG due = 0;       // with no stream: when the next block is finished
    bool opened = false;
    bool paused = false;
    bool resetRequested = false;
    bool moveAsked = false;
    bool closing = false;
    bool abandoned = false; // a reset gave up on the thread: close does not wait for it again
    bool exited = false;    // the thread touches this no more, but to free it when orphaned
    bool orphaned = false;  // close has left: the thread frees this when it ends
};

// What the host holds: closing it is closing the stream, whatever its thread does.
class zolWasapiDevice : public zolWaveDevice {
public:
    explicit zolWasapiDevice(zolWasapiStream* stream) : stream(stream) { stream->owner = this; }
    ~zolWasapiDevice() override { stream->close(); }

    void write(zolWaveBlock* block) override { stream->write(block); }
    void pause() override { stream->setPaused(true); }
    void restart() override { stream->setPaused(false); }
    void reset() override { stream->reset(); }
    bool silent() const override { return stream->silent(); }
    unsigned int underruns() const override { return stream->underruns(); }
    unsigned int moves() const override { return stream->moves(); }
    void name(char* out, unsigned int size) const override { stream->name(out, size); }

private:
    zolWasapiStream* stream;
};

HRESULT STDMETHODCALLTYPE zolDefaultWatch::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) {
    if (flow == eRender && role == eConsole) device->defaultChanged();
    return S_OK;
}

} // namespace

zolWaveDevice* zolOpenWasapiDevice(const char* name, const zolDeviceRequest& request, zolWasapiClientWrap wrap) {
    zolWasapiStream* stream = new (std::nothrow) zolWasapiStream(name, request, wrap);
    if (!stream) {
        snprintf(request.refusal, request.refusalSize, "out of memory");
        return nullptr;
    }
    if (!stream->open(request)) {
        stream->close();
        return nullptr;
    }
    zolWasapiDevice* device = new (std::nothrow) zolWasapiDevice(stream);
    if (!device) {
        stream->close();
        snprintf(request.refusal, request.refusalSize, "out of memory");
    }
    return device;
}

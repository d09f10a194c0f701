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

// How long the host waits for the device's thread to open or reset before it goes on without
// it. Close waits for the thread to end: it touches the device until then, and its waits are
// the engine's events and short COM calls.
const DWORD ANSWER_MS = 500;
// 100-ns units a millisecond, WASAPI's unit of time.
const REFERENCE_TIME UNITS_PER_MS = 10000;

template <class T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

class zolWasapiDevice;

// Tells the device when the system's default output changes; runs on a thread of the
// system's, so it only raises a flag for the device's thread.
class zolDefaultWatch : public IMMNotificationClient {
public:
    explicit zolDefaultWatch(zolWasapiDevice* device) : device(device) {}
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
    zolWasapiDevice* device;
    std::atomic<ULONG> references{1};
};

// A shared-mode stream, event driven, on a thread of its own that holds every COM object (in
// the multithreaded apartment, whatever the host's thread uses). The stream holds two blocks,
// as ALSA's two periods do; the thread tops it up from the queue of written blocks at each of
// the engine's events, and a block is finished once all of it is in the stream. Opened on the
// default endpoint, the output follows the system's default. Everything the host and the
// thread share is under the lock.
class zolWasapiDevice : public zolWaveDevice {
public:
    zolWasapiDevice(const char* wanted, const zolDeviceRequest& request)
        : following(wanted == nullptr), proc(request.proc), instance(request.instance),
          frameBytes(request.format.blockAlign), blockBytes(request.blockBytes), format(request.format) {
        InitializeCriticalSection(&lock);
        if (wanted) snprintf(wantedName, sizeof wantedName, "%s", wanted);
    }

    ~zolWasapiDevice() override {
        EnterCriticalSection(&lock);
        closing = true;
        LeaveCriticalSection(&lock);
        SetEvent(command);
        if (thread) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
        closeHandles();
        DeleteCriticalSection(&lock);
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
        thread = CreateThread(nullptr, 0, &zolWasapiDevice::run, this, 0, nullptr);
        if (!thread) {
            snprintf(request.refusal, request.refusalSize, "could not start WASAPI's thread");
            return false;
        }
        if (WaitForSingleObject(answered, 5 * ANSWER_MS) != WAIT_OBJECT_0 || !opened) {
            const char* reason = openFailure[0] ? openFailure : "WASAPI did not answer";
            snprintf(request.refusal, request.refusalSize, "%s", reason);
            return false;
        }
        return true;
    }

    void write(zolWaveBlock* block) override {
        EnterCriticalSection(&lock);
        block->header.lpNext = nullptr;
        if (tail) tail->header.lpNext = &block->header;
        else head = block;
        tail = block;
        LeaveCriticalSection(&lock);
        SetEvent(command);
    }

    void pause() override { setPaused(true); }
    void restart() override { setPaused(false); }

    // Returns once every written block has had its notice; a thread that does not answer in
    // time leaves them to this call.
    void reset() override {
        EnterCriticalSection(&lock);
        resetRequested = true;
        LeaveCriticalSection(&lock);
        SetEvent(command);
        const bool done = WaitForSingleObject(answered, ANSWER_MS) == WAIT_OBJECT_0;
        EnterCriticalSection(&lock);
        if (!done) {
            resetRequested = false;
            handBackAll();
        }
        LeaveCriticalSection(&lock);
    }

    unsigned int moves() const override { return moveCount.load(); }
    bool silent() const override { return lost.load(); }
    void name(char* out, unsigned int size) const override {
        EnterCriticalSection(&lock);
        if (size > 0) snprintf(out, size, "%s", lost.load() ? "" : endpointName);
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

private:
    void setPaused(bool pausing) {
        EnterCriticalSection(&lock);
        paused = pausing;
        LeaveCriticalSection(&lock);
        SetEvent(command);
    }

    void closeHandles() {
        if (command) CloseHandle(command);
        if (answered) CloseHandle(answered);
        if (audio) CloseHandle(audio);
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
        if (SUCCEEDED(result))
            result = newClient->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, duration, 0, &wave, nullptr);
        if (SUCCEEDED(result)) result = newClient->SetEventHandle(audio);
        if (SUCCEEDED(result)) result = newClient->GetBufferSize(&frames);
        if (SUCCEEDED(result))
            result = newClient->GetService(__uuidof(IAudioRenderClient), reinterpret_cast<void**>(&newRender));
        char named[128];
        zolEndpointName(endpoint, named, sizeof named);
        endpoint->Release();
        if (FAILED(result)) {
            release(newClient);
            snprintf(failure, size, "WASAPI could not play %u Hz %u-bit on %s: error 0x%08lx",
                     format.samplesPerSec, static_cast<unsigned int>(format.bitsPerSample), named,
                     static_cast<unsigned long>(result));
            return false;
        }
        EnterCriticalSection(&lock);
        IAudioClient* oldClient = client;
        IAudioRenderClient* oldRender = render;
        client = newClient;
        render = newRender;
        bufferFrames = frames;
        running = false;
        snprintf(endpointName, sizeof endpointName, "%s", named);
        lost.store(false);
        LeaveCriticalSection(&lock);
        if (oldClient) oldClient->Stop();
        release(oldRender);
        release(oldClient);
        return true;
    }

    // Under the lock, on the thread: the stream is topped up, and runs while not paused (it
    // starts with what it holds, so that it does not start on silence).
    void feed() {
        if (!client) return;
        if (paused) {
            if (running) client->Stop();
            running = false;
            return;
        }
        UINT32 padding = 0;
        HRESULT result = client->GetCurrentPadding(&padding);
        UINT32 room = SUCCEEDED(result) && padding < bufferFrames ? bufferFrames - padding : 0;
        while (SUCCEEDED(result) && room > 0 && head) {
            const unsigned int length = head->header.dwBufferLength / frameBytes * frameBytes;
            UINT32 frames = (length - offset) / frameBytes;
            if (frames > room) frames = room;
            BYTE* data = nullptr;
            if (frames > 0 && SUCCEEDED(result = render->GetBuffer(frames, &data))) {
                memcpy(data, head->header.lpData + offset, frames * frameBytes);
                result = render->ReleaseBuffer(frames, 0);
                offset += frames * frameBytes;
                room -= frames;
            }
            if (offset >= length) finishHead();
        }
        // An endpoint that went (unplugged, disabled): the default takes over.
        if (result == AUDCLNT_E_DEVICE_INVALIDATED) {
            lost.store(true);
            moveAsked = true;
            due = GetTickCount64();
            return;
        }
        if (!running && SUCCEEDED(client->Start())) running = true;
    }

    // Under the lock, on the thread, with no stream: blocks finish at the pace of the format,
    // so the ring keeps turning while no endpoint plays.
    void keepTime() {
        const ULONGLONG now = GetTickCount64();
        if (paused || !head) {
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
        proc(this, ZOL_WOM_DONE, instance);
    }

    DWORD blockMs() const { return static_cast<DWORD>(1000ull * blockBytes / format.avgBytesPerSec); }

    static DWORD WINAPI run(void* self) {
        static_cast<zolWasapiDevice*>(self)->work();
        return 0;
    }

    void work() {
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                          __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator));
        opened = SUCCEEDED(result) && openStream(following ? nullptr : wantedName, openFailure, sizeof openFailure);
        if (SUCCEEDED(result) && !opened && !openFailure[0]) snprintf(openFailure, sizeof openFailure, "WASAPI failed");
        if (FAILED(result)) snprintf(openFailure, sizeof openFailure, "WASAPI is not there: error 0x%08lx",
                                     static_cast<unsigned long>(result));
        zolDefaultWatch* watch = nullptr;
        if (opened) {
            watch = new (std::nothrow) zolDefaultWatch(this);
            if (watch && FAILED(enumerator->RegisterEndpointNotificationCallback(watch))) release(watch);
        }
        const bool serving = opened;
        SetEvent(answered);
        while (serving) {
            const HANDLE wakes[2] = {command, audio};
            WaitForMultipleObjects(2, wakes, FALSE, client && !lost.load() ? INFINITE : blockMs());
            EnterCriticalSection(&lock);
            if (closing) {
                LeaveCriticalSection(&lock);
                break;
            }
            if (moveAsked) {
                moveAsked = false;
                LeaveCriticalSection(&lock);
                char failure[160];
                if (openStream(nullptr, failure, sizeof failure)) moveCount.fetch_add(1);
                EnterCriticalSection(&lock);
            }
            if (resetRequested) {
                if (client) {
                    client->Stop();
                    client->Reset();
                    running = false;
                }
                handBackAll();
                resetRequested = false;
                SetEvent(answered);
            }
            if (lost.load()) keepTime();
            else feed();
            LeaveCriticalSection(&lock);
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
    bool opened = false;       // written by the thread before answered is set
    char openFailure[200] = {};
    std::atomic<unsigned int> moveCount{0};
    std::atomic<bool> lost{false}; // no endpoint plays: the thread keeps the time

    // The thread's, touched under the lock (the host reads the name).
    IMMDeviceEnumerator* enumerator = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    UINT32 bufferFrames = 0;
    bool running = false;
    ULONGLONG due = 0; // with no stream: when the next block is finished

    mutable CRITICAL_SECTION lock;
    char endpointName[128] = {};
    zolWaveBlock* head = nullptr;
    zolWaveBlock* tail = nullptr;
    unsigned int offset = 0; // bytes of head already in the stream
    bool paused = false;
    bool resetRequested = false;
    bool moveAsked = false;
    bool closing = false;
};

HRESULT STDMETHODCALLTYPE zolDefaultWatch::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) {
    if (flow == eRender && role == eConsole) device->defaultChanged();
    return S_OK;
}

} // namespace

zolWaveDevice* zolOpenWasapiDevice(const char* name, const zolDeviceRequest& request) {
    zolWasapiDevice* device = new (std::nothrow) zolWasapiDevice(name, request);
    if (!device) {
        snprintf(request.refusal, request.refusalSize, "out of memory");
        return nullptr;
    }
    if (device->open(request)) return device;
    delete device;
    return nullptr;
}

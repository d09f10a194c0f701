#include "platform/pulse/zolPulseSink.hpp"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>
#include <string>

#include "platform/pulse/zolPulseConnection.hpp"

const char* const zolPulseDevicePrefix = "pulse";

bool zolIsPulseDevice(const char* name) {
    const size_t length = strlen(zolPulseDevicePrefix);
    return strncmp(name, zolPulseDevicePrefix, length) == 0 && (name[length] == '\0' || name[length] == ':');
}

namespace {

bool streamEnded(pa_stream_state_t state) { return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED; }

// The server holds two blocks, as the ALSA sink's two periods do: the wave device already
// queues the whole ring in front of it, so more there would only add latency. It asks for
// half a block at a time: the server gives its own output buffer half of what is left of the
// target after two requests, and with a request of a whole block nothing would be left, which
// the server takes as no wish at all (its largest latency). Playing starts with the first block.
pa_buffer_attr bufferOf(unsigned int blockBytes, unsigned int frameBytes) {
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = 2 * blockBytes;
    attr.prebuf = blockBytes;
    const unsigned int halfBlock = blockBytes / frameBytes / 2 * frameBytes;
    attr.minreq = halfBlock > 0 ? halfBlock : frameBytes;
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
}

class zolPulseSink : public zolWaveSink {
public:
    ~zolPulseSink() override {
        if (!stream) return;
        server.lock();
        server.pa->pa_stream_set_state_callback(stream, nullptr, nullptr);
        server.pa->pa_stream_set_write_callback(stream, nullptr, nullptr);
        server.pa->pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        server.pa->pa_stream_set_moved_callback(stream, nullptr, nullptr);
        server.pa->pa_context_set_subscribe_callback(server.context, nullptr, nullptr);
        server.pa->pa_stream_disconnect(stream);
        server.pa->pa_stream_unref(stream);
        server.unlock();
    }

    bool open(const char* sink, const zolPcmFormat& format, unsigned int blockBytes) {
        if (!server.connect()) return false;
        if (sink && !sinkExists(sink)) return false;
        pa_sample_spec spec;
        spec.format = format.bitsPerSample == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_U8;
        spec.rate = format.samplesPerSec;
        spec.channels = static_cast<uint8_t>(format.channels);
        const pa_buffer_attr attr = bufferOf(blockBytes, format.blockAlign);
        server.lock();
        stream = server.pa->pa_stream_new(server.context, "zol", &spec, nullptr);
        bool ready = false;
        if (stream) {
            server.pa->pa_stream_set_state_callback(stream, &streamChanged, &server);
            server.pa->pa_stream_set_write_callback(stream, &roomMade, &server);
            server.pa->pa_stream_set_underflow_callback(stream, &ranDry, this);
            server.pa->pa_stream_set_moved_callback(stream, &moved, this);
            const pa_stream_flags_t flags = PA_STREAM_ADJUST_LATENCY;
            ready = server.pa->pa_stream_connect_playback(stream, sink, &attr, flags, nullptr, nullptr) == 0 &&
                    server.waitUntil([this] {
                        const pa_stream_state_t state = server.pa->pa_stream_get_state(stream);
                        return state == PA_STREAM_READY || streamEnded(state);
                    }) &&
                    server.pa->pa_stream_get_state(stream) == PA_STREAM_READY;
        }
        if (ready && sink) followSink(sink);
        server.unlock();
        return ready;
    }

    // Writes as much of the block as the server has room for, then waits for more room.
    zolSinkResult play(const unsigned char* data, unsigned int bytes, bool) override {
        server.lock();
        size_t left = bytes;
        while (left > 0 && playing()) {
            const size_t room = server.pa->pa_stream_writable_size(stream);
            if (room == static_cast<size_t>(-1)) break;
            if (room == 0) {
                server.wait();
                continue;
            }
            const size_t part = room < left ? room : left;
            if (server.pa->pa_stream_write(stream, data, part, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
            data += part;
            left -= part;
        }
        server.unlock();
        if (left > 0) return zolSinkResult::failed;
        const unsigned int dry = underflows.load(std::memory_order_relaxed);
        if (dry == reportedUnderflows) return zolSinkResult::played;
        reportedUnderflows = dry;
        return zolSinkResult::underrun;
    }

    // A stream that cannot be held or emptied any more fails its next block.
    void pause(bool paused) override {
        server.lock();
        server.finish(server.pa->pa_stream_cork(stream, paused ? 1 : 0, &operationDone, &server));
        server.unlock();
    }

    void drop() override {
        server.lock();
        server.finish(server.pa->pa_stream_flush(stream, &operationDone, &server));
        server.unlock();
    }

    unsigned int moves() const override { return moveCount.load(std::memory_order_relaxed); }

    // "pulse:SINK" for the sink the stream is on now, whichever the server moved it to.
    void name(char* out, unsigned int size) const override {
        server.lock();
        const char* sink = server.pa->pa_stream_get_device_name(stream);
        if (size > 0) snprintf(out, size, "%s:%s", zolPulseDevicePrefix, sink ? sink : "");
        server.unlock();
    }

private:
    // PipeWire plays a stream aimed at a sink it lacks on its default, where PulseAudio refuses
    // it: asking first refuses a missing sink on both.
    bool sinkExists(const char* sink) {
        SinkLookup lookup{&server, false};
        server.lock();
        const bool answered = server.finish(
            server.pa->pa_context_get_sink_info_by_name(server.context, sink, &sinkFound, &lookup));
        server.unlock();
        return answered && lookup.found;
    }

    struct SinkLookup {
        zolPulseConnection* server;
        bool found;
    };

    // On the server's thread: called once with the sink when there is one, then once at the end
    // (or only with an error when there is none).
    static void sinkFound(pa_context*, const pa_sink_info* info, int last, void* lookup) {
        SinkLookup* self = static_cast<SinkLookup*>(lookup);
        if (!last && info) self->found = true;
        if (last) zolPulseConnection::signal(self->server);
    }

    // Under the loop's lock: the server rescues a stream from a sink that goes, to its
    // default; when a sink of the name asked for appears again, the stream goes back to it.
    void followSink(const char* sink) {
        wanted = sink;
        server.pa->pa_context_set_subscribe_callback(server.context, &serverChanged, this);
        pa_operation* subscribed =
            server.pa->pa_context_subscribe(server.context, PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr);
        if (subscribed) server.pa->pa_operation_unref(subscribed);
    }

    // On the server's thread: a new sink is looked up by its index for its name.
    static void serverChanged(pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* sink) {
        if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK ||
            (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW)
            return;
        zolPulseSink* self = static_cast<zolPulseSink*>(sink);
        pa_operation* lookup = self->server.pa->pa_context_get_sink_info_by_index(context, index, &sinkAppeared, sink);
        if (lookup) self->server.pa->pa_operation_unref(lookup);
    }

    // On the server's thread: the sink asked for is back, and the stream is elsewhere.
    static void sinkAppeared(pa_context* context, const pa_sink_info* info, int last, void* sink) {
        zolPulseSink* self = static_cast<zolPulseSink*>(sink);
        if (last || !info || self->wanted != info->name) return;
        const char* now = self->server.pa->pa_stream_get_device_name(self->stream);
        if (now && self->wanted == now) return;
        pa_operation* move = self->server.pa->pa_context_move_sink_input_by_name(
            context, self->server.pa->pa_stream_get_index(self->stream), info->name, nullptr, nullptr);
        if (move) self->server.pa->pa_operation_unref(move);
    }

    bool playing() const {
        return server.ready() && server.pa->pa_stream_get_state(stream) == PA_STREAM_READY;
    }

    static void streamChanged(pa_stream*, void* server) { zolPulseConnection::signal(server); }
    static void roomMade(pa_stream*, size_t, void* server) { zolPulseConnection::signal(server); }
    static void operationDone(pa_stream*, int, void* server) { zolPulseConnection::signal(server); }
    // The server moves a stream that follows its default when the default changes, and any
    // stream off a sink that goes.
    static void moved(pa_stream*, void* sink) {
        static_cast<zolPulseSink*>(sink)->moveCount.fetch_add(1, std::memory_order_relaxed);
    }
    static void ranDry(pa_stream*, void* sink) {
        static_cast<zolPulseSink*>(sink)->underflows.fetch_add(1, std::memory_order_relaxed);
    }

    zolPulseConnection server;
    pa_stream* stream = nullptr;
    std::atomic<unsigned int> underflows{0}; // counted on the server's thread
    unsigned int reportedUnderflows = 0;
    std::atomic<unsigned int> moveCount{0}; // counted on the server's thread
    std::string wanted;                     // the sink asked for by name; "" for the default
};

} // namespace

zolWaveSink* zolOpenPulseSink(const char* name, const zolPcmFormat& format, unsigned int blockBytes) {
    const size_t prefix = strlen(zolPulseDevicePrefix);
    const char* sink = name && name[prefix] == ':' ? name + prefix + 1 : nullptr;
    zolPulseSink* result = new (std::nothrow) zolPulseSink();
    if (result && !result->open(sink, format, blockBytes)) {
        delete result;
        return nullptr;
    }
    return result;
}

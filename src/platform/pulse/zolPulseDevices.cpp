#include "platform/pulse/zolPulseDevices.hpp"

#include <string>
#include <utility>
#include <vector>

#include "platform/pulse/zolPulseConnection.hpp"
#include "platform/pulse/zolPulseSink.hpp"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Sinks;

struct SinkListing {
    zolPulseConnection* server;
    Sinks sinks;
};

// On the server's thread; the end of the list wakes the caller at once.
void addSink(pa_context*, const pa_sink_info* sink, int last, void* listing) {
    SinkListing* self = static_cast<SinkListing*>(listing);
    if (last) zolPulseConnection::signal(self->server);
    if (last || !sink) return;
    self->sinks.emplace_back(sink->name, sink->description ? sink->description : sink->name);
}

// Collected on the server's thread, handed out on the caller's: a visitor may take its time.
bool takeSinks(zolPulseConnection& server, Sinks& sinks) {
    if (!server.connect()) return false;
    SinkListing listing{&server, {}};
    server.lock();
    const bool listed =
        server.finish(server.pa->pa_context_get_sink_info_list(server.context, &addSink, &listing));
    server.unlock();
    sinks.swap(listing.sinks);
    return listed;
}

} // namespace

bool zolListPulseDevices(zolDeviceVisitor visit, void* context) {
    Sinks sinks;
    {
        zolPulseConnection server;
        if (!takeSinks(server, sinks)) return false;
    }
    visit(context, zolPulseDevicePrefix, "The sound server's default output");
    for (const auto& sink : sinks) {
        const std::string name = std::string(zolPulseDevicePrefix) + ":" + sink.first;
        visit(context, name.c_str(), sink.second.c_str());
    }
    return true;
}

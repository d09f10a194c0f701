#include "platform/linux/zolDeviceArrivals.hpp"

#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const uint32_t APPEARS = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;

void splitPath(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

zolDeviceArrivals::zolDeviceArrivals() : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // A card's nodes appear in /dev/snd, which itself appears with the first card.
    watches.push_back({"/dev/snd", "", -1});
    watches.push_back({"/dev", "snd", -1});
    // The server's socket: the one PULSE_SERVER names, else "native" in the runtime folder the
    // server makes (and that folder, as it is made).
    const char* server = getenv("PULSE_SERVER");
    if (server && (strncmp(server, "unix:", 5) == 0 || *server == '/')) {
        std::string socket = *server == '/' ? server : server + 5;
        socket = socket.substr(0, socket.find(' '));
        Watch watch{"", "", -1};
        splitPath(socket, watch.folder, watch.name);
        watches.push_back(watch);
    } else {
        if (const char* pulseRuntime = getenv("PULSE_RUNTIME_PATH")) watches.push_back({pulseRuntime, "native", -1});
        if (const char* runtime = getenv("XDG_RUNTIME_DIR")) {
            watches.push_back({std::string(runtime) + "/pulse", "native", -1});
            watches.push_back({runtime, "pulse", -1});
        }
    }
    watchFolders();
}

zolDeviceArrivals::~zolDeviceArrivals() {
    if (fd >= 0) close(fd);
}

void zolDeviceArrivals::watchFolders() {
    if (fd < 0) return;
    // A folder watched already keeps its watch; one that does not exist (yet) is skipped. In
    // /dev itself only what is made counts: its nodes' times change all day.
    for (Watch& watch : watches) {
        const uint32_t events = watch.folder == "/dev" ? IN_CREATE : APPEARS;
        watch.id = inotify_add_watch(fd, watch.folder.c_str(), events | IN_ONLYDIR);
    }
}

bool zolDeviceArrivals::take() {
    if (fd < 0) return false;
    bool appeared = false;
    alignas(inotify_event) char events[4096];
    ssize_t got;
    while ((got = read(fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(events + at);
            for (const Watch& watch : watches)
                if (watch.id == event->wd && (watch.name.empty() || (event->len > 0 && watch.name == event->name)))
                    appeared = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    watchFolders();
    return appeared;
}

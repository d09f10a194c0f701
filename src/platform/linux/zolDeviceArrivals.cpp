#include "platform/linux/zolDeviceArrivals.hpp"

#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const uint32_t APPEARS = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Where the server's socket appears: the folder of PULSE_SERVER's socket when it names one,
// else the runtime folder the server makes its socket in (and the folder that folder is made in).
void addServerFolders(std::vector<std::string>& folders) {
    const char* server = getenv("PULSE_SERVER");
    if (server && (strncmp(server, "unix:", 5) == 0 || *server == '/')) {
        std::string socket = *server == '/' ? server : server + 5;
        socket = socket.substr(0, socket.find(' '));
        folders.push_back(folderOf(socket));
        return;
    }
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    const char* pulseRuntime = getenv("PULSE_RUNTIME_PATH");
    if (pulseRuntime) folders.push_back(pulseRuntime);
    if (runtime) {
        folders.push_back(std::string(runtime) + "/pulse");
        folders.push_back(runtime);
    }
}

} // namespace

zolDeviceArrivals::zolDeviceArrivals() : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // A card's nodes appear in /dev/snd, which itself appears with the first card.
    folders = {"/dev/snd", "/dev"};
    addServerFolders(folders);
    watchFolders();
}

zolDeviceArrivals::~zolDeviceArrivals() {
    if (fd >= 0) close(fd);
}

void zolDeviceArrivals::watchFolders() {
    if (fd < 0) return;
    // A folder watched already keeps its watch; one that does not exist (yet) is skipped.
    // In /dev itself only what is made counts: its nodes' times change all day.
    for (const std::string& folder : folders)
        inotify_add_watch(fd, folder.c_str(), (folder == "/dev" ? IN_CREATE : APPEARS) | IN_ONLYDIR);
}

void zolDeviceArrivals::take() {
    if (fd < 0) return;
    alignas(inotify_event) char events[4096];
    while (read(fd, events, sizeof events) > 0) {
    }
    watchFolders();
}

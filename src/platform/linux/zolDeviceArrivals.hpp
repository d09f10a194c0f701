// Tells when an output device may have appeared: a sound card's device node in /dev/snd, or
// the sound server's socket (a server that starts). Through inotify, so that watching costs
// no wake-up while nothing changes.
#ifndef ZOL_PLATFORM_LINUX_DEVICE_ARRIVALS_HPP
#define ZOL_PLATFORM_LINUX_DEVICE_ARRIVALS_HPP

#include <string>
#include <vector>

class zolDeviceArrivals {
public:
    zolDeviceArrivals();
    ~zolDeviceArrivals();
    // Readable after something appeared where devices come from; -1 when nothing is watched.
    int descriptor() const { return fd; }
    // Empties the descriptor; true when what appeared may be a device (and not some other
    // file in a watched folder). Folders that appeared meanwhile are watched from then on.
    bool take();

private:
    struct Watch {
        std::string folder;
        std::string name; // the entry that matters there; "" for any
        int id;
    };
    void watchFolders();

    int fd;
    std::vector<Watch> watches; // each watched once it exists

    zolDeviceArrivals(const zolDeviceArrivals&) = delete;
    zolDeviceArrivals& operator=(const zolDeviceArrivals&) = delete;
};

#endif

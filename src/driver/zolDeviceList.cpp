#include "zolDeviceList.hpp"

#include <new>
#include <string>
#include <vector>

#include "platform/zolOutputDevices.hpp"

struct zolDeviceEntries {
    std::vector<std::string> names;
    std::vector<std::string> descriptions;
};

namespace {

void addDevice(void* context, const char* name, const char* description) {
    zolDeviceEntries* entries = static_cast<zolDeviceEntries*>(context);
    try {
        entries->names.emplace_back(name);
        entries->descriptions.emplace_back(description);
    } catch (const std::bad_alloc&) {
        entries->names.resize(entries->descriptions.size());
    }
}

} // namespace

zolDeviceList::zolDeviceList() : entries(new (std::nothrow) zolDeviceEntries()) {
    if (!entries) return;
    try {
        zolListOutputDevices(&addDevice, entries);
    } catch (const std::bad_alloc&) {
        // The devices found until then stay listed.
    }
}

zolDeviceList::~zolDeviceList() { delete entries; }

unsigned int zolDeviceList::count() const {
    return entries ? static_cast<unsigned int>(entries->descriptions.size()) : 0;
}

const char* zolDeviceList::name(unsigned int index) const {
    return index < count() ? entries->names[index].c_str() : nullptr;
}

const char* zolDeviceList::description(unsigned int index) const {
    return index < count() ? entries->descriptions[index].c_str() : nullptr;
}

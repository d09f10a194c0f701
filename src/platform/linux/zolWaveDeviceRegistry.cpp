#include <string.h>

#include <mutex>

#include "platform/linux/zolWaveDevice.hpp"

namespace {
struct RegisteredDevice {
    char name[32];
    zolWaveDeviceFactory factory;
    void* context;
};
std::mutex registryMutex;
RegisteredDevice registry[4];
} // namespace

bool zolWaveDeviceRegister(const char* name, zolWaveDeviceFactory factory, void* context) {
    if (!name || strlen(name) >= sizeof registry[0].name) return false;
    std::lock_guard<std::mutex> lock(registryMutex);
    RegisteredDevice* place = nullptr;
    for (RegisteredDevice& entry : registry) {
        if (entry.factory && strcmp(entry.name, name) == 0) place = &entry;
        else if (!entry.factory && !place) place = &entry;
    }
    if (!place) return factory == nullptr;
    strcpy(place->name, name);
    place->factory = factory;
    place->context = context;
    return true;
}

// The factory runs under the lock, so a name cannot be removed while it opens.
bool zolOpenRegisteredDevice(const char* name, const zolDeviceRequest& request, zolWaveDevice** device) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (const RegisteredDevice& entry : registry) {
        if (entry.factory && strcmp(entry.name, name) == 0) {
            *device = entry.factory(entry.context, request);
            return true;
        }
    }
    return false;
}

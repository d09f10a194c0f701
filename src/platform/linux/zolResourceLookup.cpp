#include "platform/zolSystem.hpp"

#include <dlfcn.h>
#include <link.h>
#include <string.h>

namespace {

// The entries that cmake/ZolResources.cmake generates into a module, and the one
// exported function of that module which lists them.
struct zolResourceEntry {
    const char* type;
    unsigned int id;
    const unsigned char* data;
    size_t size;
};
typedef const zolResourceEntry* (*zolResourceDirectory)(size_t* count);
const char directorySymbol[] = "zol_resource_directory_v1";

struct link_map* moduleOfHandle(void* handle) {
    struct link_map* map = nullptr;
    return dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

struct link_map* moduleOfAddress(void* address) {
    Dl_info info;
    struct link_map* map = nullptr;
    return dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ? map : nullptr;
}

const zolResourceEntry* directoryOf(void* handle, size_t* count) {
    void* symbol = dlsym(handle, directorySymbol);
    if (!symbol) return nullptr;
    // dlsym also searches a library's dependencies, and for the main program every library
    // loaded globally: resources found there belong to another module.
    struct link_map* module = moduleOfHandle(handle);
    if (!module || moduleOfAddress(symbol) != module) return nullptr;
    return reinterpret_cast<zolResourceDirectory>(symbol)(count);
}

} // namespace

bool zolFindResource(zolModuleHandle module, const char* type, unsigned int id, const unsigned char** data,
                     size_t* size) {
    void* handle = module ? static_cast<void*>(module) : dlopen(nullptr, RTLD_LAZY);
    if (!handle) return false;
    size_t count = 0;
    const zolResourceEntry* entries = directoryOf(handle, &count);
    if (!module) dlclose(handle);
    for (size_t i = 0; entries && i < count; ++i) {
        if (entries[i].id == id && strcmp(entries[i].type, type) == 0) {
            *data = entries[i].data;
            *size = entries[i].size;
            return true;
        }
    }
    return false;
}

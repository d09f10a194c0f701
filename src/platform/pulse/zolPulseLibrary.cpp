#include "platform/pulse/zolPulseLibrary.hpp"

#include <dlfcn.h>

#include <mutex>

namespace {

const char* libraryName = "libpulse.so.0";
zolPulseApi api;
const zolPulseApi* loaded = nullptr;

// The library stays loaded for the rest of the process: streams of it may be open anywhere.
const zolPulseApi* load() {
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    bool complete = true;
#define ZOL_PULSE_LOOKUP(name)                                                                                         \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, #name));                                          \
    complete = complete && api.name;
    ZOL_PULSE_FUNCTIONS(ZOL_PULSE_LOOKUP)
#undef ZOL_PULSE_LOOKUP
    if (complete) return &api;
    dlclose(library);
    return nullptr;
}

} // namespace

const zolPulseApi* zolPulse() {
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

void zolPulseLoadFrom(const char* soname) { libraryName = soname; }

// The property keys are defined here, the one file that reads them.
#include <initguid.h>

#include "platform/windows/zolWasapiEndpoints.hpp"

#include <functiondiscoverykeys_devpkey.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

void zolEndpointName(IMMDevice* endpoint, char* out, unsigned int size) {
    if (size == 0) return;
    *out = '\0';
    IPropertyStore* properties = nullptr;
    if (FAILED(endpoint->OpenPropertyStore(STGM_READ, &properties))) return;
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(properties->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR &&
        WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, out, static_cast<int>(size), nullptr, nullptr) == 0)
        *out = '\0';
    PropVariantClear(&value);
    properties->Release();
}

namespace {

// The friendly names of the active output endpoints, in WASAPI's order.
std::vector<std::string> endpointNames(IMMDeviceEnumerator* enumerator, std::vector<IMMDevice*>* endpoints) {
    std::vector<std::string> names;
    IMMDeviceCollection* collection = nullptr;
    UINT count = 0;
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &collection))) return names;
    if (SUCCEEDED(collection->GetCount(&count))) {
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* endpoint = nullptr;
            if (FAILED(collection->Item(i, &endpoint))) continue;
            char name[256];
            zolEndpointName(endpoint, name, sizeof name);
            names.push_back(name);
            if (endpoints) endpoints->push_back(endpoint);
            else endpoint->Release();
        }
    }
    collection->Release();
    return names;
}

} // namespace

IMMDevice* zolFindEndpoint(IMMDeviceEnumerator* enumerator, const char* name) {
    IMMDevice* found = nullptr;
    if (!name) {
        if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &found))) return nullptr;
        return found;
    }
    std::vector<IMMDevice*> endpoints;
    const std::vector<std::string> names = endpointNames(enumerator, &endpoints);
    for (size_t i = 0; i < endpoints.size(); ++i) {
        if (!found && names[i] == name) found = endpoints[i];
        else endpoints[i]->Release();
    }
    return found;
}

bool zolListWasapiEndpoints(zolDeviceVisitor visit, void* context) {
    // The caller's apartment, whichever it is, serves: only one started here is ended here.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    std::vector<std::string> names;
    std::string first;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&enumerator)))) {
        names = endpointNames(enumerator, nullptr);
        if (IMMDevice* chosen = zolFindEndpoint(enumerator, nullptr)) {
            char name[256];
            zolEndpointName(chosen, name, sizeof name);
            first = name;
            chosen->Release();
        }
        enumerator->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    if (names.empty()) return false;
    for (const std::string& name : names)
        if (name == first) visit(context, name.c_str(), "the default output");
    for (const std::string& name : names)
        if (name != first) visit(context, name.c_str(), name.c_str());
    return true;
}

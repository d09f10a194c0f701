// The property keys are defined here, the one file that reads them.
#include <initguid.h>

#include "platform/windows/zolWasapiEndpoints.hpp"

#include <functiondiscoverykeys_devpkey.h>
#include <stdio.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/zolDeviceNames.hpp"

namespace {

std::string friendlyName(IMMDevice* endpoint) {
    std::string name;
    IPropertyStore* properties = nullptr;
    if (FAILED(endpoint->OpenPropertyStore(STGM_READ, &properties))) return name;
    PROPVARIANT value;
    PropVariantInit(&value);
    char utf8[256];
    if (SUCCEEDED(properties->GetValue(PKEY_Device_FriendlyName, &value)) && value.vt == VT_LPWSTR &&
        WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, utf8, sizeof utf8, nullptr, nullptr) != 0)
        name = utf8;
    PropVariantClear(&value);
    properties->Release();
    return name;
}

// The endpoint's id, which stays the same for as long as it exists (across boots too).
std::wstring endpointId(IMMDevice* endpoint) {
    std::wstring id;
    LPWSTR text = nullptr;
    if (SUCCEEDED(endpoint->GetId(&text)) && text) id = text;
    CoTaskMemFree(text);
    return id;
}

struct Endpoint {
    IMMDevice* device;
    std::wstring id;
    std::string name; // as listed
};

// The active output endpoints in WASAPI's order. Shared friendly names are told apart in the
// order of the endpoints' ids, so that each keeps its name whichever order WASAPI lists them in.
std::vector<Endpoint> activeEndpoints(IMMDeviceEnumerator* enumerator) {
    std::vector<Endpoint> endpoints;
    IMMDeviceCollection* collection = nullptr;
    UINT count = 0;
    if (FAILED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, &collection))) return endpoints;
    if (SUCCEEDED(collection->GetCount(&count))) {
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* device = nullptr;
            if (SUCCEEDED(collection->Item(i, &device))) endpoints.push_back({device, endpointId(device), friendlyName(device)});
        }
    }
    collection->Release();
    std::vector<size_t> byId(endpoints.size());
    for (size_t i = 0; i < byId.size(); ++i) byId[i] = i;
    std::sort(byId.begin(), byId.end(), [&](size_t a, size_t b) { return endpoints[a].id < endpoints[b].id; });
    std::vector<std::string> names;
    for (size_t i : byId) names.push_back(endpoints[i].name);
    names = zolDistinctNames(names);
    for (size_t k = 0; k < byId.size(); ++k) endpoints[byId[k]].name = names[k];
    return endpoints;
}

void releaseAll(std::vector<Endpoint>& endpoints) {
    for (Endpoint& endpoint : endpoints) endpoint.device->Release();
    endpoints.clear();
}

} // namespace

IMMDevice* zolFindEndpoint(IMMDeviceEnumerator* enumerator, const char* name) {
    IMMDevice* found = nullptr;
    if (!name) {
        if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &found))) return nullptr;
        return found;
    }
    std::vector<Endpoint> endpoints = activeEndpoints(enumerator);
    for (Endpoint& endpoint : endpoints) {
        if (found || endpoint.name != name) continue;
        found = endpoint.device;
        found->AddRef();
    }
    releaseAll(endpoints);
    return found;
}

void zolEndpointName(IMMDeviceEnumerator* enumerator, IMMDevice* endpoint, char* out, unsigned int size) {
    if (size == 0) return;
    const std::wstring id = endpointId(endpoint);
    std::vector<Endpoint> endpoints = activeEndpoints(enumerator);
    std::string name = friendlyName(endpoint);
    for (const Endpoint& listed : endpoints)
        if (!id.empty() && listed.id == id) name = listed.name;
    releaseAll(endpoints);
    snprintf(out, size, "%s", name.c_str());
}

bool zolListWasapiEndpoints(zolDeviceVisitor visit, void* context) {
    // The caller's apartment, whichever it is, serves: only one started here is ended here.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    std::vector<Endpoint> endpoints;
    std::wstring first;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&enumerator)))) {
        endpoints = activeEndpoints(enumerator);
        if (IMMDevice* chosen = zolFindEndpoint(enumerator, nullptr)) {
            first = endpointId(chosen);
            chosen->Release();
        }
        enumerator->Release();
    }
    std::vector<std::pair<std::string, std::string>> listed; // name, description
    for (const Endpoint& endpoint : endpoints)
        if (endpoint.id == first) listed.emplace_back(endpoint.name, "the default output");
    for (const Endpoint& endpoint : endpoints)
        if (endpoint.id != first) listed.emplace_back(endpoint.name, friendlyName(endpoint.device));
    releaseAll(endpoints);
    if (SUCCEEDED(com)) CoUninitialize();
    for (const auto& entry : listed) visit(context, entry.first.c_str(), entry.second.c_str());
    return !listed.empty();
}

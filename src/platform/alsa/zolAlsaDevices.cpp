#include "platform/alsa/zolAlsaDevices.hpp"

#include <alsa/asoundlib.h>
#include <stdlib.h>

#include <string>

namespace {

// A hint's value, or "" when it has none.
std::string hintOf(const void* hint, const char* id) {
    char* value = snd_device_name_get_hint(hint, id);
    std::string text = value ? value : "";
    free(value);
    return text;
}

} // namespace

void zolListAlsaDevices(zolDeviceVisitor visit, void* context) {
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0) return;
    for (void** hint = hints; *hint; ++hint) {
        const std::string name = hintOf(*hint, "NAME");
        const std::string direction = hintOf(*hint, "IOID");
        if (name.empty() || name == "null" || name == "pulse" || (!direction.empty() && direction != "Output")) continue;
        // Descriptions come in lines: the card, then what this PCM of it is.
        std::string description;
        for (const char c : hintOf(*hint, "DESC")) description += c == '\n' ? std::string(", ") : std::string(1, c);
        visit(context, name.c_str(), description.empty() ? name.c_str() : description.c_str());
    }
    snd_device_name_free_hint(hints);
}

// Why a play command gave -1000: every refusal keeps its reason, a static text, for refusal().
#include "zolSpeaker.hpp"

#include "speaker/zolPoolOperations.hpp"
#include "zolMusicChannel.hpp"
#include "zolSound.hpp"
#include "zolSoundChannel.hpp"

namespace {
constexpr zolPoolRefusals soundPool{"no sound channels", "all sound channels busy"};
constexpr zolPoolRefusals musicPool{"no music channels", "all music channels busy"};
} // namespace

int zolSpeaker::refuse(const char* reason) {
    lastRefusal.store(reason, std::memory_order_relaxed);
    return ZOL_ERROR_REFUSED;
}

const char* zolSpeaker::refusal() const { return lastRefusal.load(std::memory_order_relaxed); }

const char* zolSpeaker::soundPoolRefusal(const zolSound& sound, unsigned int flags, bool stealing) const {
    const char* reason =
        zolChooseRefusal(soundPool, soundChannelCount, flags, [this](unsigned int i) { return soundChannels[i].isFree(); });
    if (!stealing || reason != soundPool.allBusy) return reason;
    // A steal finds a channel of the sound's own while it is over its limit, so a failed one
    // had a limit of none at all, or found every channel playing at a higher priority.
    const bool noneAllowed = sound.maxPlaybacks != zolNoPlaybackLimit && sound.maxPlaybacks <= 0;
    return noneAllowed ? zolLimitRefusal : "all sound channels busy at a higher priority";
}

const char* zolSpeaker::musicPoolRefusal(unsigned int flags) const {
    return zolChooseRefusal(musicPool, musicChannelCount, flags, [this](unsigned int i) { return musicChannels[i].isFree(); });
}

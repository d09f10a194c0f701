// Why a play command gave -1000: every refusal keeps its reason, a static text, for refusal().
#include "zolSpeaker.hpp"

#include "speaker/zolPoolOperations.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolMusicChannel.hpp"
#include "zolSound.hpp"
#include "zolSoundChannel.hpp"

namespace {
constexpr zolPoolRefusals soundPool{"no sound channels", "all sound channels busy"};
constexpr zolPoolRefusals musicPool{"no music channels", "all music channels busy"};
} // namespace

int zolSpeakerState::refuse(const char* reason) {
    lastRefusal.store(reason, std::memory_order_relaxed);
    return ZOL_ERROR_REFUSED;
}

const char* zolSpeaker::refusal() const { return state ? state->lastRefusal.load(std::memory_order_relaxed) : ""; }

const char* zolSpeakerState::soundPoolRefusal(const zolSound& sound, unsigned int flags, bool stealing) const {
    const zolSpeaker& s = speaker;
    const char* reason =
        zolChooseRefusal(soundPool, s.soundChannelCount, flags, [&s](unsigned int i) { return s.soundChannels[i].isFree(); });
    if (!stealing || reason != soundPool.allBusy) return reason;
    // A steal finds a channel of the sound's own while it is over its limit, so a failed one
    // had a limit of none at all, or found every channel playing at a higher priority.
    const bool noneAllowed = sound.maxPlaybacks != zolNoPlaybackLimit && sound.maxPlaybacks <= 0;
    return noneAllowed ? zolLimitRefusal : "all sound channels busy at a higher priority";
}

const char* zolSpeakerState::musicPoolRefusal(unsigned int flags) const {
    const zolSpeaker& s = speaker;
    return zolChooseRefusal(musicPool, s.musicChannelCount, flags, [&s](unsigned int i) { return s.musicChannels[i].isFree(); });
}

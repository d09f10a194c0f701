// The white-box access that reaches into the speaker's private state, built into the tests
// that link the static library.
#include "speaker/zolSpeakerState.hpp"
#include "zolTestAccess.hpp"

void zolTestAccess::play(zolSpeaker& s, zolSoundChannel& c, bool paused) {
    c.play(paused);
    s.state->noteSoundStarted(static_cast<unsigned int>(&c - s.soundChannels));
}

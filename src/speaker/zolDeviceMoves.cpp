// The speaker's word that the output moved to another device: an event of no channel,
// pushed by the mixer, which runs under the driver's lock as the queue's one producer.
#include "speaker/zolEventQueue.hpp"
#include "speaker/zolSpeakerState.hpp"
#include "zolSpeaker.hpp"

void zolSpeakerState::reportDeviceMove() {
    const unsigned int moves = speaker.driver->deviceMoves();
    if (moves == deviceMovesSeen) return;
    deviceMovesSeen = moves;
    zolEvent event;
    event.channel = -1;
    event.playbackId = 0;
    event.reason = ZOL_EVENT_DEVICE_CHANGED;
    event.dropped = 0;
    event.sound = nullptr;
    event.music = nullptr;
    events->push(event);
}

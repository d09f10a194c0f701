#include "speaker/zolStreamFeeder.hpp"

#include <new>

#include "asset/zolStreamState.hpp"
#include "platform/zolSignals.hpp"
#include "platform/zolThread.hpp"

namespace {
// Well inside the shortest ring's lead, and rare enough to cost nothing while the rings are full.
const unsigned int feedPeriodMs = 5;
} // namespace

zolStreamFeeder::zolStreamFeeder(zolSpeakerState& speaker, unsigned int channels)
    : owner(speaker), fed(new (std::nothrow) zolStreamState*[channels ? channels : 1]()), channelCount(channels) {}

zolStreamFeeder* zolStreamFeeder::create(zolSpeakerState& owner, unsigned int channels) {
    zolStreamFeeder* feeder = new (std::nothrow) zolStreamFeeder(owner, channels);
    if (!feeder) return nullptr;
    feeder->woken = zolEventCreate();
    feeder->finished = zolEventCreate();
    if (feeder->fed && feeder->woken && feeder->finished)
        feeder->thread = zolThreadCreateHeld(&zolStreamFeeder::run, feeder, nullptr);
    if (!feeder->thread) {
        delete feeder;
        return nullptr;
    }
    zolThreadResume(feeder->thread);
    return feeder;
}

zolStreamFeeder::~zolStreamFeeder() {
    if (thread) {
        quitting.store(true, std::memory_order_relaxed);
        zolEventSet(woken);
        zolEventWait(finished, ZOL_WAIT_INFINITE);
        zolThreadClose(thread);
    }
    if (woken) zolEventClose(woken);
    if (finished) zolEventClose(finished);
    if (fed) {
        for (unsigned int i = 0; i < channelCount; ++i)
            if (fed[i]) fed[i]->feeder = nullptr;
        delete[] fed;
    }
}

void zolStreamFeeder::wake() { zolEventSet(woken); }

bool zolStreamFeeder::feedAll() {
    bool any = false;
    lock.enter();
    for (unsigned int i = 0; i < channelCount; ++i)
        if (fed[i]) {
            fed[i]->fill(fed[i]->ring.capacity());
            any = true;
        }
    lock.leave();
    return any;
}

unsigned int zolStreamFeeder::run(void* argument) {
    zolStreamFeeder& feeder = *static_cast<zolStreamFeeder*>(argument);
    while (!feeder.quitting.load(std::memory_order_relaxed)) {
        // With no stream bound it sleeps until playStream binds one and wakes it.
        const bool feeding = feeder.held.load(std::memory_order_relaxed) || feeder.feedAll();
        zolEventWait(feeder.woken, feeding ? feedPeriodMs : ZOL_WAIT_INFINITE);
    }
    zolEventSet(feeder.finished);
    return 0;
}

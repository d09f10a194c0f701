#include "platform/pulse/zolPulseConnection.hpp"

namespace {

void contextChanged(pa_context*, void* connection) { zolPulseConnection::signal(connection); }

bool contextEnded(pa_context_state_t state) { return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED; }

} // namespace

void zolPulseConnection::signal(void* connection) {
    zolPulseConnection* self = static_cast<zolPulseConnection*>(connection);
    self->pa->pa_threaded_mainloop_signal(self->loop, 0);
}

bool zolPulseConnection::connect() {
    pa = zolPulse();
    if (!pa) return false;
    loop = pa->pa_threaded_mainloop_new();
    if (!loop) return false;
    context = pa->pa_context_new(pa->pa_threaded_mainloop_get_api(loop), "zol");
    if (!context) return false;
    pa->pa_context_set_state_callback(context, &contextChanged, this);
    if (pa->pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa->pa_threaded_mainloop_start(loop) < 0) return false;
    lock();
    startTimer();
    pa_context_state_t state;
    while ((state = pa->pa_context_get_state(context)) != PA_CONTEXT_READY && !contextEnded(state) && !timedOut)
        wait();
    stopTimer();
    unlock();
    return state == PA_CONTEXT_READY;
}

zolPulseConnection::~zolPulseConnection() {
    if (!loop) return;
    // The loop's thread is stopped first, so no callback runs while the context goes.
    pa->pa_threaded_mainloop_stop(loop);
    if (context) {
        pa->pa_context_set_state_callback(context, nullptr, nullptr);
        pa->pa_context_disconnect(context);
        pa->pa_context_unref(context);
    }
    pa->pa_threaded_mainloop_free(loop);
}

bool zolPulseConnection::ready() const { return pa->pa_context_get_state(context) == PA_CONTEXT_READY; }

bool zolPulseConnection::finish(pa_operation* operation) {
    if (!operation) return false;
    const bool done =
        waitUntil([this, operation] { return pa->pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    pa->pa_operation_unref(operation);
    return done;
}

void zolPulseConnection::startTimer() {
    timedOut = false;
    timer = pa->pa_context_rttime_new(context, pa->pa_rtclock_now() + ANSWER_MS * PA_USEC_PER_MSEC, &timeUp, this);
}

void zolPulseConnection::stopTimer() {
    if (!timer) return;
    pa->pa_threaded_mainloop_get_api(loop)->time_free(timer);
    timer = nullptr;
}

void zolPulseConnection::timeUp(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* connection) {
    zolPulseConnection* self = static_cast<zolPulseConnection*>(connection);
    self->timedOut = true;
    signal(connection);
}

// One connection to the sound server: a libpulse thread of its own and a context on it.
// Each sink has its own, so one stuck stream holds up no other device.
#ifndef ZOL_PLATFORM_PULSE_CONNECTION_HPP
#define ZOL_PLATFORM_PULSE_CONNECTION_HPP

#include "platform/pulse/zolPulseLibrary.hpp"

class zolPulseConnection {
public:
    // How long a server may take to answer before it counts as absent.
    static const unsigned int ANSWER_MS = 500;

    zolPulseConnection() {}
    ~zolPulseConnection();

    // Connects to the running server without starting one; false when libpulse is missing or
    // no server answers within ANSWER_MS.
    bool connect();

    // The calls below need the loop's lock (lock()/unlock()) held.
    void lock() const { pa->pa_threaded_mainloop_lock(loop); }
    void unlock() const { pa->pa_threaded_mainloop_unlock(loop); }
    // Sleeps until a callback of this connection signals it (see signal()).
    void wait() { pa->pa_threaded_mainloop_wait(loop); }
    // Waits, up to ANSWER_MS, until done(context) holds; false when the time ran out or the
    // connection was lost first.
    template <typename Done>
    bool waitUntil(Done done) {
        startTimer();
        bool reached = false;
        while (!(reached = done()) && !timedOut && ready()) wait();
        stopTimer();
        return reached;
    }
    // Waits for a server operation to finish (and releases it); false as waitUntil.
    bool finish(pa_operation* operation);
    // True while the server is connected.
    bool ready() const;

    // For callbacks given to libpulse with the connection as their userdata.
    static void signal(void* connection);

    const zolPulseApi* pa = nullptr;
    pa_context* context = nullptr;

private:
    void startTimer();
    void stopTimer();
    static void timeUp(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* connection);

    pa_threaded_mainloop* loop = nullptr;
    pa_time_event* timer = nullptr;
    bool timedOut = false;

    zolPulseConnection(const zolPulseConnection&) = delete;
    zolPulseConnection& operator=(const zolPulseConnection&) = delete;
};

#endif

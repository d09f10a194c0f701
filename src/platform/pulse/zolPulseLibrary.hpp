// libpulse, loaded when first needed instead of linked, so that a program built with the
// sound-server sink still starts where libpulse is not installed. Only its headers are used
// at build time, for the types and the functions' signatures.
#ifndef ZOL_PLATFORM_PULSE_LIBRARY_HPP
#define ZOL_PLATFORM_PULSE_LIBRARY_HPP

#include <pulse/pulseaudio.h>

// Every libpulse function the sink and the device list call.
#define ZOL_PULSE_FUNCTIONS(X)                                                                                         \
    X(pa_threaded_mainloop_new)                                                                                        \
    X(pa_threaded_mainloop_free)                                                                                       \
    X(pa_threaded_mainloop_start)                                                                                      \
    X(pa_threaded_mainloop_stop)                                                                                       \
    X(pa_threaded_mainloop_lock)                                                                                       \
    X(pa_threaded_mainloop_unlock)                                                                                     \
    X(pa_threaded_mainloop_wait)                                                                                       \
    X(pa_threaded_mainloop_signal)                                                                                     \
    X(pa_threaded_mainloop_get_api)                                                                                    \
    X(pa_context_new)                                                                                                  \
    X(pa_context_unref)                                                                                                \
    X(pa_context_connect)                                                                                              \
    X(pa_context_disconnect)                                                                                           \
    X(pa_context_get_state)                                                                                            \
    X(pa_context_set_state_callback)                                                                                   \
    X(pa_context_rttime_new)                                                                                           \
    X(pa_context_get_sink_info_list)                                                                                   \
    X(pa_context_get_sink_info_by_index)                                                                               \
    X(pa_context_get_sink_info_by_name)                                                                                \
    X(pa_context_set_subscribe_callback)                                                                               \
    X(pa_context_subscribe)                                                                                            \
    X(pa_context_move_sink_input_by_name)                                                                              \
    X(pa_rtclock_now)                                                                                                  \
    X(pa_operation_get_state)                                                                                          \
    X(pa_operation_unref)                                                                                              \
    X(pa_stream_new)                                                                                                   \
    X(pa_stream_unref)                                                                                                 \
    X(pa_stream_connect_playback)                                                                                      \
    X(pa_stream_disconnect)                                                                                            \
    X(pa_stream_get_state)                                                                                             \
    X(pa_stream_set_state_callback)                                                                                    \
    X(pa_stream_set_write_callback)                                                                                    \
    X(pa_stream_set_underflow_callback)                                                                                \
    X(pa_stream_set_moved_callback)                                                                                    \
    X(pa_stream_get_device_name)                                                                                       \
    X(pa_stream_get_index)                                                                                             \
    X(pa_stream_writable_size)                                                                                         \
    X(pa_stream_write)                                                                                                 \
    X(pa_stream_cork)                                                                                                  \
    X(pa_stream_flush)

struct zolPulseApi {
#define ZOL_PULSE_POINTER(name) decltype(&::name) name;
    ZOL_PULSE_FUNCTIONS(ZOL_PULSE_POINTER)
#undef ZOL_PULSE_POINTER
};

// libpulse as loaded on the first call (the same table for the whole process), or null
// when it cannot be loaded or lacks one of the functions.
const zolPulseApi* zolPulse();

// The file zolPulse loads ("libpulse.so.0"), for tests of a machine without libpulse:
// only before zolPulse's first call.
void zolPulseLoadFrom(const char* soname);

#endif

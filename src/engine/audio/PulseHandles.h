#pragma once

// Owning handles for PulseAudio objects. Private to the engine's sound code.
// A context or stream may be released only with its main loop locked or stopped.

#include <pulse/pulseaudio.h>

#include <memory>

struct PaLoopFree {
    // Stops the loop's thread first, then frees it.
    void operator()(pa_threaded_mainloop *loop) const { pa_threaded_mainloop_free(loop); }
};
struct PaContextFree {
    void operator()(pa_context *context) const {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct PaStreamFree {
    // The server knows the stream until it answers the disconnect, and what it sent before
    // (requests for data, underflows, ...) still reaches the stream's callbacks: every one is
    // cleared, since the object behind them may go as soon as the stream is released.
    void operator()(pa_stream *stream) const {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_set_started_callback(stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        pa_stream_set_event_callback(stream, nullptr, nullptr);
        pa_stream_set_buffer_attr_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
struct PaOperationFree {
    void operator()(pa_operation *op) const { pa_operation_unref(op); }
};

using PaLoopPtr = std::unique_ptr<pa_threaded_mainloop, PaLoopFree>;
using PaContextPtr = std::unique_ptr<pa_context, PaContextFree>;
using PaStreamPtr = std::unique_ptr<pa_stream, PaStreamFree>;
using PaOperationPtr = std::unique_ptr<pa_operation, PaOperationFree>;

// Holds the threaded main loop's lock for a scope.
class PaLoopLock {
public:
    explicit PaLoopLock(pa_threaded_mainloop *loop) : m_loop(loop) {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~PaLoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    PaLoopLock(const PaLoopLock &) = delete;
    PaLoopLock &operator=(const PaLoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

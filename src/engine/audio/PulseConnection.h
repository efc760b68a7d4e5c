#pragma once

// A connection to the sound server on a threaded main loop of its own. Private to the sound code.

#include "PulseHandles.h"
#include "PulseSource.h"

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

// Thread contract: the constructor, destructor and the query/command helpers are called on one
// owner thread (never on the loop's thread) and lock the loop themselves. The handlers set with
// onStateChange / onSourcesChanged run on the loop's thread with the loop locked; they must not
// wait for the server. Every wait is bounded, so a server that hangs never hangs the caller.
class PulseConnection {
public:
    // How long one round trip to the server may take before it counts as gone.
    static constexpr int kTimeoutMs = 1500;

    explicit PulseConnection(const char *clientName);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // Connected and usable now.
    bool ready() const;
    pa_threaded_mainloop *loop() const { return m_loop.get(); }
    pa_context *context() const { return m_context.get(); }

    // Runs `startOp` with the loop locked and waits for the operation it returns.
    // False when the server failed or did not answer in time.
    bool run(const std::function<pa_operation *()> &startOp);
    // Runs `startOp` with the loop locked and returns at once: for changes whose answer the
    // caller does not need (the UI thread never waits for a slow server). False when the
    // operation could not be sent.
    bool post(const std::function<pa_operation *()> &startOp);
    // With the loop locked: waits until `done` holds or the time is up; false on time-out.
    bool waitLocked(const std::function<bool()> &done, int timeoutMs = kTimeoutMs);

    std::vector<PulseSource> sources();
    std::string defaultSourceName();
    // A source-list request issued on the loop's thread; `done` runs there with the full list,
    // or with false when the request failed. False when it could not be sent.
    bool requestSourcesAsync(std::function<void(bool, std::vector<PulseSource>)> done);

    // Called on the loop's thread when the context's state changes (e.g. the server died).
    void onStateChange(std::function<void(pa_context_state_t)> handler);
    // Subscribes to source and server events; `handler` runs on the loop's thread.
    void onSourcesChanged(std::function<void()> handler);

    static PulseSource toSource(const pa_source_info &info);

private:
    static void stateCallback(pa_context *context, void *self);
    static void subscribeCallback(pa_context *, pa_subscription_event_type_t, uint32_t, void *self);

    struct SourceRequest;

    PaLoopPtr m_loop;
    PaContextPtr m_context;
    bool m_started = false;
    std::function<void(pa_context_state_t)> m_stateHandler;
    std::function<void()> m_sourcesHandler;
    std::list<std::unique_ptr<SourceRequest>> m_requests; // touched only on the loop's thread
};

/*
 * Connects to a PulseAudio server and turns its callback answers into blocking calls with a time
 * limit. Commands take the loop lock, start an operation and sleep in waitLocked, which wakes on
 * signals from the context, operation and timer callbacks on the loop's thread. Source lists can
 * also be fetched without blocking, through a request object that lives until its final callback.
 * The loop must be running before a wait can succeed, which m_started records.
 */
#include "PulseConnection.h"

#include <memory>

namespace {
struct Timer {
    pa_threaded_mainloop *loop;
    bool fired = false;
};

// Runs on the loop's thread with the lock held, so the flag needs no atomic; the signal makes
// waitLocked look at it.
void timerFired(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata) {
    auto *timer = static_cast<Timer *>(userdata);
    timer->fired = true;
    pa_threaded_mainloop_signal(timer->loop, 0);
}

void signalLoop(pa_operation *, void *loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

} // namespace

// A source-list request issued from the loop's thread, waiting for its answer. The connection
// owns it, so one the server never answers is still released.
struct PulseConnection::SourceRequest {
    std::vector<PulseSource> list;
    std::function<void(bool, std::vector<PulseSource>)> done;
    // The list holding this request, so the C callback, given only a raw pointer, can remove it.
    std::list<std::unique_ptr<SourceRequest>> *owner = nullptr;
};

PulseConnection::PulseConnection(const char *clientName) {
    m_loop.reset(pa_threaded_mainloop_new());
    if (!m_loop)
        return;
    m_context.reset(pa_context_new(pa_threaded_mainloop_get_api(m_loop.get()), clientName));
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context.get(), &PulseConnection::stateCallback, this);
    // No autospawn: a desktop without a sound server simply has no sound devices.
    if (pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    if (pa_threaded_mainloop_start(m_loop.get()) < 0)
        return;
    // Set before the wait below, because waitLocked gives up at once while this is false.
    m_started = true;
    PaLoopLock lock(m_loop.get());
    waitLocked([this] {
        const pa_context_state_t s = pa_context_get_state(m_context.get());
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
}

PulseConnection::~PulseConnection() {
    // Joins the loop's thread, so it must run without the lock held. With no thread left, the
    // context can be released unlocked; the requests go after it because its pending operations
    // hold raw pointers to them.
    if (m_started)
        pa_threaded_mainloop_stop(m_loop.get());
    m_context.reset();
    m_requests.clear();
    m_loop.reset();
}

bool PulseConnection::ready() const {
    if (!m_started)
        return false;
    PaLoopLock lock(m_loop.get());
    return pa_context_get_state(m_context.get()) == PA_CONTEXT_READY;
}

bool PulseConnection::waitLocked(const std::function<bool()> &done, int timeoutMs) {
    if (done())
        return true;
    // Without a loop thread nothing would signal, not even the timer, and the wait would never
    // end.
    if (!m_started)
        return false;
    Timer timer{m_loop.get()};
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop.get());
    struct timeval when;
    pa_gettimeofday(&when);
    // Widened before multiplying: 1500 ms becomes 1500000 microseconds.
    pa_timeval_add(&when, pa_usec_t(timeoutMs) * 1000);
    pa_time_event *event = api->time_new(api, &when, &timerFired, &timer);
    // A signal may belong to some other event, so both conditions are checked again after each
    // wake-up. The wait gives up the lock while asleep, which lets the callbacks run.
    while (!done() && !timer.fired)
        pa_threaded_mainloop_wait(m_loop.get());
    // The event points at the local timer, so it is freed before returning, still under the lock.
    api->time_free(event);
    // Asked once more, so an answer that arrives together with the time-out counts as success.
    return done();
}

bool PulseConnection::run(const std::function<pa_operation *()> &startOp) {
    if (!m_started)
        return false;
    PaLoopLock lock(m_loop.get());
    if (pa_context_get_state(m_context.get()) != PA_CONTEXT_READY)
        return false;
    PaOperationPtr op(startOp());
    if (!op)
        return false;
    // The lock has been held since the operation started, so it cannot complete before this
    // callback is in place.
    pa_operation_set_state_callback(op.get(), &signalLoop, m_loop.get());
    const bool finished =
        waitLocked([&] { return pa_operation_get_state(op.get()) != PA_OPERATION_RUNNING; });
    // Callers pass pointers to their own locals as userdata; cancelling keeps a late answer from
    // writing to them after the return.
    if (!finished)
        pa_operation_cancel(op.get());
    pa_operation_set_state_callback(op.get(), nullptr, nullptr);
    // An operation also leaves RUNNING by being cancelled, as when the connection drops, and that
    // is not success.
    return finished && pa_operation_get_state(op.get()) == PA_OPERATION_DONE;
}

bool PulseConnection::post(const std::function<pa_operation *()> &startOp) {
    if (!m_started)
        return false;
    PaLoopLock lock(m_loop.get());
    if (pa_context_get_state(m_context.get()) != PA_CONTEXT_READY)
        return false;
    PaOperationPtr op(startOp()); // the server carries it out after our reference goes
    return op != nullptr;
}

PulseSource PulseConnection::toSource(const pa_source_info &info) {
    PulseSource s;
    s.index = info.index;
    s.name = info.name ? info.name : "";
    s.description = info.description && *info.description ? info.description : s.name;
    s.monitor = info.monitor_of_sink != PA_INVALID_INDEX;
    for (uint32_t i = 0; i < info.n_ports; ++i) {
        const pa_source_port_info *p = info.ports[i];
        s.ports.push_back(
            {p->name ? p->name : "", p->description && *p->description ? p->description : p->name});
        // The active port is one of the pointers in the ports array, so comparing addresses finds
        // its index.
        if (p == info.active_port)
            s.activePort = int(i);
    }
    s.volume = info.volume;
    s.channelMap = info.channel_map;
    return s;
}

std::vector<PulseSource> PulseConnection::sources() {
    std::vector<PulseSource> list;
    const bool ok = run([&] {
        return pa_context_get_source_info_list(
            m_context.get(),
            [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
                // Called once per source with eol 0, then a last time with no source and eol
                // positive at the end or negative on error.
                if (eol == 0 && info)
                    static_cast<std::vector<PulseSource> *>(userdata)->push_back(toSource(*info));
            },
            &list);
    });
    // A time-out can leave a partly filled list, which is dropped rather than passed off as
    // complete.
    return ok ? list : std::vector<PulseSource>{};
}

std::string PulseConnection::defaultSourceName() {
    std::string name;
    run([&] {
        return pa_context_get_server_info(
            m_context.get(),
            [](pa_context *, const pa_server_info *info, void *userdata) {
                if (info && info->default_source_name)
                    *static_cast<std::string *>(userdata) = info->default_source_name;
            },
            &name);
    });
    return name;
}

bool PulseConnection::requestSourcesAsync(
    std::function<void(bool, std::vector<PulseSource>)> done) {
    auto &pending = m_requests;
    auto request = std::make_unique<SourceRequest>();
    request->done = std::move(done);
    request->owner = &pending;
    SourceRequest *raw = request.get();
    // Our reference to the operation goes at the end of this scope; the request goes on.
    const PaOperationPtr op(pa_context_get_source_info_list(
        m_context.get(),
        [](pa_context *, const pa_source_info *info, int eol, void *userdata) {
            auto *r = static_cast<SourceRequest *>(userdata);
            if (eol == 0 && info) {
                r->list.push_back(toSource(*info));
                return;
            }
            // Both are moved out first, since the removal destroys the request. The callback then
            // runs last and may issue a new request.
            auto done = std::move(r->done);
            auto list = std::move(r->list);
            r->owner->remove_if([r](const auto &p) { return p.get() == r; });
            done(eol > 0, std::move(list));
        },
        raw));
    // The request is freed here and the callback is never called; the caller learns of it from the
    // return value alone.
    if (!op)
        return false;
    // Stored only after sending, which works because this runs on the loop's thread: the answer
    // cannot be dispatched until the function returns.
    pending.push_back(std::move(request));
    return true;
}

void PulseConnection::onStateChange(std::function<void(pa_context_state_t)> handler) {
    // No loop thread exists to call the handler, so it is stored without the lock.
    if (!m_started) {
        m_stateHandler = std::move(handler);
        return;
    }
    PaLoopLock lock(m_loop.get());
    m_stateHandler = std::move(handler);
}

void PulseConnection::onSourcesChanged(std::function<void()> handler) {
    if (!m_started)
        return;
    PaLoopLock lock(m_loop.get());
    m_sourcesHandler = std::move(handler);
    if (pa_context_get_state(m_context.get()) != PA_CONTEXT_READY)
        return;
    pa_context_set_subscribe_callback(m_context.get(), &PulseConnection::subscribeCallback, this);
    const PaOperationPtr op(pa_context_subscribe(
        m_context.get(),
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
        nullptr));
}

void PulseConnection::stateCallback(pa_context *context, void *self) {
    auto *c = static_cast<PulseConnection *>(self);
    // The handler runs before the signal and under the lock, so a waiting thread resumes only
    // after it has finished.
    if (c->m_stateHandler)
        c->m_stateHandler(pa_context_get_state(context));
    pa_threaded_mainloop_signal(c->m_loop.get(), 0);
}

// The event's kind and index are dropped, so the handler learns only that something changed.
// Server events are included in the subscription because a new default source is announced that
// way.
void PulseConnection::subscribeCallback(pa_context *, pa_subscription_event_type_t, uint32_t,
                                        void *self) {
    auto *c = static_cast<PulseConnection *>(self);
    if (c->m_sourcesHandler)
        c->m_sourcesHandler();
}

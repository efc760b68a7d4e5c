/*
 * Takes screen frames from PipeWire streams in shared memory and composes a requested area of them
 * into one BGRx picture. Callbacks on PipeWire's loop thread store the newest frames of a stream
 * under `mx`, raise `serial` and wake the waiters. A grabbing thread waits for a new frame or for
 * one past a moment, then copies or scales the frames chosen for that moment. A stored frame is
 * still PipeWire's own buffer, held back from the stream's queue, so it may be read only under
 * `mx`. Setup and teardown of PipeWire objects happen under the loop lock instead.
 */
#include "PipeWireScreenFeed.h"
#include "StreamFrameTiming.h"
#include "StreamPixels.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unistd.h>

namespace {
// The recording clock's base (std::chrono::steady_clock is CLOCK_MONOTONIC, the clock of the
// compositors' frame stamps).
int64_t steadyNowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct LoopDeleter {
    void operator()(pw_thread_loop *l) const { pw_thread_loop_destroy(l); }
};
struct ContextDeleter {
    void operator()(pw_context *c) const { pw_context_destroy(c); }
};
struct SwsDeleter {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

// What a stream sends: a shared-memory frame of one of these, and its size.
struct Format {
    // `layout` gives the byte order for the plain copy, `av` the same pixels in swscale's terms;
    // BGRx and BGRA share one layout but differ in `av`.
    StreamLayout layout = StreamLayout::Bgrx;
    AVPixelFormat av = AV_PIX_FMT_BGR0;
    int width = 0, height = 0;
    int64_t refreshUs = 0; // from the frame's stamp to the screen showing it
};

// Overwrites the whole of `f`, sizes and refresh included, so the caller fills those in
// afterwards. On false `f` is untouched. The accepted formats all take 4 bytes a pixel, which the
// offset arithmetic in copyArea() relies on.
bool formatOf(uint32_t spa, Format &f) {
    switch (spa) {
    case SPA_VIDEO_FORMAT_BGRx:
        f = {StreamLayout::Bgrx, AV_PIX_FMT_BGR0, 0, 0};
        return true;
    case SPA_VIDEO_FORMAT_BGRA:
        f = {StreamLayout::Bgrx, AV_PIX_FMT_BGRA, 0, 0};
        return true;
    case SPA_VIDEO_FORMAT_RGBx:
        f = {StreamLayout::Rgbx, AV_PIX_FMT_RGB0, 0, 0};
        return true;
    case SPA_VIDEO_FORMAT_RGBA:
        f = {StreamLayout::Rgbx, AV_PIX_FMT_RGBA, 0, 0};
        return true;
    default:
        return false;
    }
}

const char *const DmaBufOnly =
    "the desktop offers the screen only in GPU (DMA-BUF) buffers, which this program cannot "
    "read yet; it reads shared-memory buffers";
} // namespace

struct PipeWireScreenFeed::Impl {
    struct Frame {
        // Dequeued and not yet given back: the pointer holds until the buffer is queued again or
        // the stream removes it.
        pw_buffer *buffer = nullptr;
        int stride = 0;
        size_t offset = 0;
        int64_t timeUs = -1;  // what moment it shows (steady clock), -1: unknown
        int64_t stampUs = -1; // the same, also when the stamps are ignored (for the trace)
    };
    struct Stream {
        Impl *owner = nullptr;
        PipeWireStreamPlace place;
        pw_stream *stream = nullptr;
        spa_hook listener{};
        // under Impl::mx
        Format format;
        // The newest frames, oldest first, kept out of the stream's queue: a grab for a moment
        // just past may need the one before the newest.
        std::deque<Frame> frames;
        // Set at the first streaming state and not cleared by a pause, so a later disconnect can
        // be told from a stream that never ran.
        bool streaming = false;
        int buffers = 0; // how many the stream allocated (PipeWire's thread only)
        // The scaler kept from the last grab, reused while sizes and formats stay the same.
        // Mutable because the const copyArea() replaces it, under `mx`.
        mutable std::unique_ptr<SwsContext, SwsDeleter> sws;
    };

    std::unique_ptr<pw_thread_loop, LoopDeleter> loop;
    std::unique_ptr<pw_context, ContextDeleter> context;
    pw_core *core = nullptr;
    spa_hook coreListener{};
    // The graph's registry: a shared monitor's node going away is the desktop ending the share.
    pw_registry *registry = nullptr;
    spa_hook registryListener{};
    // Held by pointer so that a Stream keeps its address when the vector grows: the PipeWire
    // listeners carry raw pointers to it.
    std::vector<std::unique_ptr<Stream>> streams;
    std::function<void(const std::string &)> onEnded;
    std::string error;
    std::atomic<bool> endedFlag{false};
    bool framesSeen = false;

    mutable std::mutex mx;
    mutable std::condition_variable cv;
    // Raised under `mx` with the frame it counts, atomic so that frameSerial() can read it without
    // the lock.
    std::atomic<uint64_t> serial{0};
    // CAPTURO_STREAM_TRACE=1 logs each frame's stamp and arrival; CAPTURO_STREAM_NO_TIMES=1
    // ignores the stamps (each slot takes the newest frame, as without them).
    const bool trace = std::getenv("CAPTURO_STREAM_TRACE") != nullptr;
    const bool ignoreTimes = std::getenv("CAPTURO_STREAM_NO_TIMES") != nullptr;
    // under mx: the newest frame's time of all streams, the arrival of the last frame, and the
    // recent delays from a frame's stamp to its arrival (the largest is what a grab waits)
    int64_t newestTimeUs = -1;
    int64_t lastArrivalUs = -1;
    // A ring: `delayAt` counts on and is taken modulo 16. Unfilled slots are zero, which does
    // little to a maximum; for the minimum over `gapsUs` they would win, so frameGapUs() leaves
    // them out.
    std::array<int64_t, 16> delaysUs{};
    size_t delayAt = 0;
    // and the recent gaps between frames' times (the compositor's shortest frame interval)
    std::array<int64_t, 16> gapsUs{};
    size_t gapAt = 0;

    // The exchange lets only the first reason through: a stream error followed by the removal of
    // its node is reported once. `onEnded` runs on the thread of the callback that noticed the
    // end.
    void end(const std::string &why) {
        if (endedFlag.exchange(true))
            return;
        std::fprintf(stderr, "capturo engine: screen sharing ended: %s\n", why.c_str());
        cv.notify_all();
        if (onEnded)
            onEnded(why);
    }
    // Without a rectangle from the desktop the stream sits at the origin in its own pixel size,
    // which is 0x0 until a format is agreed. It reads `format`, so the caller holds `mx`.
    ScreenRect placeOf(const Stream &s) const {
        if (!s.place.rect.empty())
            return s.place.rect;
        return {0, 0, s.format.width, s.format.height};
    }
};

namespace {
using Impl = PipeWireScreenFeed::Impl;

// Loop thread. Empties the stream's queue, stores the newest usable frame with its time, and gives
// displaced buffers back.
void onProcess(void *data) {
    auto *s = static_cast<Impl::Stream *>(data);
    Impl *d = s->owner;
    pw_buffer *newest = nullptr;
    // With A, B and C waiting, A goes back when B is found and B when C is, so a slow reader skips
    // to the latest frame. Empty or corrupted buffers go back at once and never displace a good
    // one.
    while (pw_buffer *b = pw_stream_dequeue_buffer(s->stream)) {
        const spa_data &sd = b->buffer->datas[0];
        const bool usable = sd.data && sd.chunk && sd.chunk->size > 0 &&
                            !(sd.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
        if (!usable) {
            pw_stream_queue_buffer(s->stream, b);
            continue;
        }
        if (newest)
            pw_stream_queue_buffer(s->stream, newest);
        newest = b;
    }
    if (!newest)
        return;
    const int64_t now = steadyNowUs();
    const auto *h = static_cast<const spa_meta_header *>(
        spa_buffer_find_meta_data(newest->buffer, SPA_META_Header, sizeof(spa_meta_header)));
    // A negative result means the stamp cannot be used, and the frame's time becomes -1. Otherwise
    // a stamp of 1000000 with a refresh of 16667 stands for 1016667.
    const int64_t stampUs = streamFrameTimeUs(h ? h->pts : 0, now);
    // The frame stands for the moment the screen shows it, a refresh after its stamp.
    const int64_t timeUs = d->ignoreTimes || stampUs < 0 ? -1 : stampUs + s->format.refreshUs;
    if (d->trace)
        std::fprintf(stderr,
                     "capturo engine: stream frame pts_ns=%lld arrived_us=%lld delay_us=%lld "
                     "buffers=%d\n",
                     h ? static_cast<long long>(h->pts) : -1LL, static_cast<long long>(now),
                     timeUs < 0 ? -1LL : static_cast<long long>(now - timeUs), s->buffers);
    // The newest two frames are kept where the stream has buffers to spare, so the desktop
    // always has one to draw into.
    const size_t keep = s->buffers >= 4 ? 2 : 1;
    // Displaced buffers are taken off the list under `mx`, so no grab can still be reading them,
    // and are queued only after the lock is released, which keeps PipeWire calls out of it.
    std::vector<pw_buffer *> done;
    {
        std::lock_guard lk(d->mx);
        const spa_data &sd = newest->buffer->datas[0];
        Impl::Frame f;
        f.buffer = newest;
        // A stride of zero or less is taken as tightly packed rows: 1920 pixels give 7680 bytes.
        f.stride = sd.chunk->stride > 0 ? sd.chunk->stride : s->format.width * 4;
        f.offset = sd.chunk->offset;
        f.timeUs = timeUs;
        f.stampUs = stampUs;
        s->frames.push_back(f);
        while (s->frames.size() > keep) {
            done.push_back(s->frames.front().buffer);
            s->frames.pop_front();
        }
        d->framesSeen = true;
        // Only a time beyond the newest one makes a gap: frames at 100000 and 116667 store 16667,
        // and a second stream's frame at 116667 adds none, so a zero never gets in.
        if (timeUs >= 0) {
            if (d->newestTimeUs >= 0 && timeUs > d->newestTimeUs)
                d->gapsUs[d->gapAt++ % d->gapsUs.size()] = timeUs - d->newestTimeUs;
            d->newestTimeUs = std::max(d->newestTimeUs, timeUs);
            d->delaysUs[d->delayAt++ % d->delaysUs.size()] = now - timeUs;
        }
        // Done for frames without a time too: waitForFrameAfter() works on unstamped streams,
        // while waitForFramePast() would not see them.
        d->lastArrivalUs = now;
        ++d->serial;
    }
    d->cv.notify_all();
    for (pw_buffer *b : done)
        pw_stream_queue_buffer(s->stream, b);
}

void onAddBuffer(void *data, pw_buffer *) {
    ++static_cast<Impl::Stream *>(data)->buffers;
}

// Forgets the frame before its buffer goes away; otherwise copyArea() would follow a dangling
// pointer. Taking `mx` also lets a copy in progress finish first.
void onRemoveBuffer(void *data, pw_buffer *b) {
    auto *s = static_cast<Impl::Stream *>(data);
    --s->buffers;
    std::lock_guard lk(s->owner->mx);
    std::erase_if(s->frames, [b](const Impl::Frame &f) { return f.buffer == b; });
}

// Runs when a format is settled, and answers with the buffers and metadata wanted. A null `param`
// means the format was cleared; the last one is then kept.
void onParamChanged(void *data, uint32_t id, const spa_pod *param) {
    auto *s = static_cast<Impl::Stream *>(data);
    if (!param || id != SPA_PARAM_Format)
        return;
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    Format f;
    if (!formatOf(info.format, f)) {
        // Puts the stream into its error state, which reaches onStateChanged() and ends the share
        // with this text.
        pw_stream_set_error(s->stream, -EINVAL, "unsupported video format");
        return;
    }
    f.width = int(info.size.width);
    f.height = int(info.size.height);
    // Taken from the maximum rate because the plain framerate may be 0/1, which the constructor's
    // offer allows and which gives no interval.
    f.refreshUs = streamRefreshUs(int(info.max_framerate.num), int(info.max_framerate.denom));
    {
        // Frames of the old format may still be on the list at this point; the size check in
        // copyArea() guards against reading them past their end.
        std::lock_guard lk(s->owner->mx);
        s->format = f;
    }
    // Shared memory only: a frame in a DMA-BUF would need the GPU to read it.
    uint8_t buffer[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod *params[2];
    // Asks for 4 buffers but accepts 2 to 16. With 4 or more onProcess() keeps two frames, with
    // fewer only one.
    params[0] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    // The header carries each frame's `pts`; without this request the frames would have no stamp
    // to be matched by.
    params[1] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
    pw_stream_update_params(s->stream, params, 2);
}

void onStateChanged(void *data, pw_stream_state, pw_stream_state state, const char *error) {
    auto *s = static_cast<Impl::Stream *>(data);
    Impl *d = s->owner;
    if (state == PW_STREAM_STATE_STREAMING) {
        s->streaming = true;
        return;
    }
    if (state == PW_STREAM_STATE_ERROR) {
        std::string why = error ? error : "the stream failed";
        // A negotiation that found no common buffer type or format never gave a frame.
        if (!d->framesSeen && !s->streaming)
            why += std::string(" (") + DmaBufOnly + ")";
        d->end(why);
    } else if (state == PW_STREAM_STATE_UNCONNECTED && s->streaming) {
        d->end("the desktop stopped sharing the screen");
    }
}

void onCoreError(void *data, uint32_t id, int, int res, const char *message) {
    auto *d = static_cast<Impl *>(data);
    // Only a broken pipe on the core object means the connection is gone; errors of single objects
    // are passed over here.
    if (id == PW_ID_CORE && res == -EPIPE)
        d->end(std::string("the connection to PipeWire broke: ") + (message ? message : ""));
}

void onGlobalRemove(void *data, uint32_t id) {
    auto *d = static_cast<Impl *>(data);
    for (const auto &s : d->streams)
        if (s->place.node == id)
            d->end("the desktop stopped sharing the screen");
}

// Zeroing the table leaves the unhandled events null, which PipeWire skips. Like the two tables
// below it is static, since a listener keeps a pointer to it rather than a copy.
const pw_registry_events kRegistryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global_remove = onGlobalRemove;
    return e;
}();

const pw_stream_events kStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStateChanged;
    e.param_changed = onParamChanged;
    e.add_buffer = onAddBuffer;
    e.remove_buffer = onRemoveBuffer;
    e.process = onProcess;
    return e;
}();

const pw_core_events kCoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = onCoreError;
    return e;
}();

// Needed around PipeWire calls made from outside the loop thread once that thread runs.
struct LoopLock {
    pw_thread_loop *l;
    explicit LoopLock(pw_thread_loop *loop) : l(loop) { pw_thread_loop_lock(l); }
    ~LoopLock() { pw_thread_loop_unlock(l); }
};
} // namespace

// Takes over `fd` whatever happens: the early failures close it, later PipeWire owns it. A failure
// is left in `error`, and what was already set up waits for the destructor.
PipeWireScreenFeed::PipeWireScreenFeed(int fd, std::vector<PipeWireStreamPlace> places,
                                       std::function<void(const std::string &)> onEnded)
    : d(std::make_unique<Impl>()) {
    static std::once_flag init;
    std::call_once(init, [] { pw_init(nullptr, nullptr); });
    d->onEnded = std::move(onEnded);
    d->loop.reset(pw_thread_loop_new("capturo-screen", nullptr));
    if (!d->loop) {
        d->error = "no PipeWire thread";
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Frames are read once and dropped: locking the stream's buffers in memory (PipeWire's
    // default, meant for sound) would make this process fault in and pin every buffer the
    // compositor hands over, tens of megabytes at 1080p, before the first frame.
    d->context.reset(pw_context_new(pw_thread_loop_get_loop(d->loop.get()),
                                    pw_properties_new("mem.allow-mlock", "false", nullptr), 0));
    if (!d->context || pw_thread_loop_start(d->loop.get()) < 0) {
        d->error = "no PipeWire context";
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // The loop is already running; the lock holds its events back until the stream list is
    // complete.
    LoopLock lock(d->loop.get());
    d->core = pw_context_connect_fd(d->context.get(), fd, nullptr, 0); // owns fd from here
    if (!d->core) {
        d->error = "cannot connect to PipeWire through the desktop portal";
        return;
    }
    pw_core_add_listener(d->core, &d->coreListener, &kCoreEvents, d.get());
    d->registry = pw_core_get_registry(d->core, PW_VERSION_REGISTRY, 0);
    if (d->registry)
        pw_registry_add_listener(d->registry, &d->registryListener, &kRegistryEvents, d.get());

    spa_rectangle defSize = SPA_RECTANGLE(1920, 1080), minSize = SPA_RECTANGLE(1, 1),
                  maxSize = SPA_RECTANGLE(16384, 16384);
    spa_fraction defRate = SPA_FRACTION(30, 1), minRate = SPA_FRACTION(0, 1),
                 maxRate = SPA_FRACTION(1000, 1);
    for (const PipeWireStreamPlace &p : places) {
        auto s = std::make_unique<Impl::Stream>();
        s->owner = d.get();
        s->place = p;
        s->stream =
            pw_stream_new(d->core, "Orvanta Capturo",
                          pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                            "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
        if (!s->stream) {
            d->error = "cannot create a PipeWire stream";
            return;
        }
        pw_stream_add_listener(s->stream, &s->listener, &kStreamEvents, s.get());
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod *params[1];
        // In an enum choice the first value is the preferred one and the alternatives follow, so
        // BGRx appears twice and the count is 5 for four formats.
        params[0] = static_cast<const spa_pod *>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
            SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
            SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                                   SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx,
                                   SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defSize, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate,
            SPA_POD_CHOICE_RANGE_Fraction(&defRate, &minRate, &maxRate)));
        // Mapping is what fills in `datas[0].data` for file-backed memory; without it onProcess()
        // would turn such frames away as unusable.
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
        if (pw_stream_connect(s->stream, PW_DIRECTION_INPUT, p.node, flags, params, 1) < 0) {
            d->error = "cannot connect to the desktop's screen stream";
            // This stream is not in `streams` yet, so the destructor would not reach it.
            pw_stream_destroy(s->stream);
            return;
        }
        d->streams.push_back(std::move(s));
    }
}

// Teardown runs from the users to what they use: streams, registry, core, then the loop's thread,
// the context and the loop.
PipeWireScreenFeed::~PipeWireScreenFeed() {
    if (d->loop) {
        {
            LoopLock lock(d->loop.get());
            d->endedFlag = true; // our own ending is no news

            // Destroying a stream calls onRemoveBuffer(), which needs the Stream object and takes
            // `mx`. So the list is cleared only afterwards, and `mx` must not be held here.
            for (auto &s : d->streams)
                pw_stream_destroy(s->stream); // frees the buffers, the kept ones too
            d->streams.clear();
            if (d->registry)
                pw_proxy_destroy(reinterpret_cast<pw_proxy *>(d->registry));
            d->registry = nullptr;
            if (d->core)
                pw_core_disconnect(d->core);
            d->core = nullptr;
        }
        // Outside the lock: stopping joins the loop thread, which may need that lock to finish.
        pw_thread_loop_stop(d->loop.get());
    }
    d->context.reset();
    d->loop.reset();
}

// Tells only whether the constructor succeeded; it stays true after the share has ended, which
// ended() reports.
bool PipeWireScreenFeed::isOpen() const {
    return d->error.empty();
}

const std::string &PipeWireScreenFeed::error() const {
    return d->error;
}

bool PipeWireScreenFeed::ended() const {
    return d->endedFlag;
}

uint64_t PipeWireScreenFeed::frameSerial() const {
    return d->serial.load();
}

// Returns at once if a newer frame is already there. The end of the share also wakes it, but
// counts as success only with a new frame: waiting after 7, an end at 7 gives false, an arrival of
// 8 true.
bool PipeWireScreenFeed::waitForFrameAfter(uint64_t serial, int timeoutMs) const {
    std::unique_lock lk(d->mx);
    return d->cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        return d->serial.load() > serial || d->endedFlag;
    }) && d->serial.load() > serial;
}

std::vector<ScreenRect> PipeWireScreenFeed::streamRects() const {
    std::lock_guard lk(d->mx);
    std::vector<ScreenRect> out;
    for (const auto &s : d->streams)
        out.push_back(d->placeOf(*s));
    return out;
}

// Measured from the origin to the furthest right and bottom edges: 1920x1080 at 0,0 beside
// 1280x1024 at 1920,0 gives 3200x1080. streamRects() takes `mx`, which is not recursive, so it
// must not be held here.
ScreenRect PipeWireScreenFeed::desktop() const {
    int w = 0, h = 0;
    for (const ScreenRect &r : streamRects()) {
        w = std::max(w, r.x + r.width);
        h = std::max(h, r.y + r.height);
    }
    return {0, 0, w, h};
}

int64_t PipeWireScreenFeed::newestFrameUs() const {
    std::lock_guard lk(d->mx);
    return d->newestTimeUs;
}

int64_t PipeWireScreenFeed::lastArrivalUs() const {
    std::lock_guard lk(d->mx);
    return d->lastArrivalUs;
}

// The largest of the last 16 delays, so one late frame keeps the answer high until 16 more have
// come. It is -1 before the first frame with a time.
int64_t PipeWireScreenFeed::arrivalDelayUs() const {
    std::lock_guard lk(d->mx);
    if (d->newestTimeUs < 0)
        return -1;
    return *std::max_element(d->delaysUs.begin(), d->delaysUs.end());
}

int64_t PipeWireScreenFeed::frameGapUs() const {
    std::lock_guard lk(d->mx);
    // Only filled slots count: after 3 gaps the first 3 are searched. Zero means no gap is known
    // yet.
    const size_t n = std::min(d->gapAt, d->gapsUs.size());
    return n == 0 ? 0 : *std::min_element(d->gapsUs.begin(), d->gapsUs.begin() + n);
}

// Waits for a time strictly later than the moment, since only then is the frame before it known to
// be the last one due. `untilUs` is on the steady clock. The newest time is shared, so a frame of
// one stream ends the wait for the others too.
void PipeWireScreenFeed::waitForFramePast(int64_t momentUs, int64_t untilUs) const {
    std::unique_lock lk(d->mx);
    const auto until = std::chrono::steady_clock::time_point(std::chrono::microseconds(untilUs));
    d->cv.wait_until(lk, until, [&] { return d->newestTimeUs > momentUs || d->endedFlag; });
}

// Works in three passes: choose a frame per stream, map it to the output, then copy or scale. `mx`
// is held throughout so no buffer goes back to the desktop while being read. On false `dst` has
// not been touched.
bool PipeWireScreenFeed::copyArea(const ScreenRect &area, uint8_t *dst, int outW, int outH,
                                  int dstStride, int64_t momentUs, bool *newerLeft) const {
    std::lock_guard lk(d->mx);
    if (newerLeft)
        *newerLeft = false;
    if (area.empty() || outW <= 0 || outH <= 0)
        return false;
    // Each stream's frame of the moment; a stream whose frames are all newer keeps the whole
    // picture as it was (a newer one would show ahead of its sound).
    std::vector<const Impl::Frame *> chosen;
    bool any = false;
    for (const auto &s : d->streams) {
        const Impl::Frame *f = nullptr;
        if (!s->frames.empty()) {
            int64_t times[8];
            const int n = int(std::min<size_t>(s->frames.size(), std::size(times)));
            for (int k = 0; k < n; ++k)
                times[k] = s->frames[size_t(k)].timeUs;
            const int pick = pickStreamFrame(times, n, momentUs);
            if (pick < 0) {
                // every frame shows a later moment: news for the next slot
                if (newerLeft)
                    *newerLeft = true;
                return false;
            }
            f = &s->frames[size_t(pick)];
            // INT64_MAX is no real moment, so ages measured against it would mean nothing.
            if (d->trace && momentUs != INT64_MAX)
                std::fprintf(stderr,
                             "capturo engine: stream grab moment_us=%lld shown_age_us=%lld "
                             "newest_age_us=%lld\n",
                             static_cast<long long>(momentUs),
                             static_cast<long long>(momentUs - f->stampUs),
                             static_cast<long long>(momentUs - s->frames.back().stampUs));
            // With two frames kept, picking the first leaves one newer; picking the second leaves
            // none.
            if (newerLeft && pick + 1 < int(s->frames.size()))
                *newerLeft = true;
            any = true;
        }
        // Also stored when null, so that `chosen` keeps the same indexes as `streams`.
        chosen.push_back(f);
    }
    if (!any)
        return false;
    // Where each stream's frame goes; a block whose buffer is smaller than its format says
    // (renegotiation under way) is left out.
    struct Block {
        const Impl::Frame *frame = nullptr;
        StreamBlockMap map;
    };
    std::vector<Block> blocks(d->streams.size());
    bool whole = false; // one block fills the picture pixel for pixel: nothing to clear first
    for (size_t k = 0; k < d->streams.size(); ++k) {
        const auto &s = d->streams[k];
        const Impl::Frame *f = chosen[k];
        if (!f || s->format.width <= 0 || s->format.height <= 0)
            continue;
        const ScreenRect place = d->placeOf(*s);
        const ScreenRect part = intersect(area, place);
        if (part.empty())
            continue;
        // `part` is in desktop coordinates. The map turns it into a source rectangle in frame
        // pixels and a target in output pixels, since a frame may differ in size from its place on
        // the desktop.
        const StreamBlockMap m =
            mapStreamBlock(part, place, s->format.width, s->format.height, area, outW, outH);
        if (m.src.empty() || m.dst.empty())
            continue;
        const spa_data &sd = f->buffer->buffer->datas[0];
        // The last row needs no padding after it. At 1920x1080 with a stride of 7680 and no
        // offset: 7680 * 1079 + 7680 = 8294400 bytes.
        const size_t need =
            f->offset + size_t(f->stride) * (s->format.height - 1) + size_t(s->format.width) * 4;
        if (need > sd.maxsize)
            continue;
        blocks[k] = {f, m};
        // Equal sizes are required because such a block takes the plain copy; a scaled one could
        // still be skipped for want of a scaler, leaving old pixels in `dst`.
        whole = whole || (m.dst.x == 0 && m.dst.y == 0 && m.dst.width == outW &&
                          m.dst.height == outH && m.src.width == outW && m.src.height == outH);
    }
    // Black for the parts no stream covers. Only the visible `outW * 4` bytes of a row are
    // cleared, not its padding.
    if (!whole)
        for (int y = 0; y < outH; ++y)
            std::memset(dst + size_t(y) * dstStride, 0, size_t(outW) * 4);
    // Streams are drawn in list order, so a later one covers an earlier one where they overlap.
    for (size_t k = 0; k < d->streams.size(); ++k) {
        const auto &s = d->streams[k];
        const Impl::Frame *f = blocks[k].frame;
        if (!f)
            continue;
        const StreamBlockMap &m = blocks[k].map;
        const spa_data &sd = f->buffer->buffer->datas[0];
        const uint8_t *base = static_cast<const uint8_t *>(sd.data) + f->offset;
        const uint8_t *src = base + size_t(m.src.y) * f->stride + size_t(m.src.x) * 4;
        uint8_t *out = dst + size_t(m.dst.y) * dstStride + size_t(m.dst.x) * 4;
        if (m.src.width == m.dst.width && m.src.height == m.dst.height) {
            copyToBgrx(src, f->stride, s->format.layout, out, dstStride, m.dst.width, m.dst.height);
            continue;
        }
        // The call reuses the old scaler or frees it and makes another, so ownership is released
        // to it first; otherwise the pointer would be freed twice. Null means no scaler could be
        // made, and the block is left out.
        s->sws.reset(sws_getCachedContext(s->sws.release(), m.src.width, m.src.height, s->format.av,
                                          m.dst.width, m.dst.height, AV_PIX_FMT_BGR0, SWS_AREA,
                                          nullptr, nullptr, nullptr));
        if (!s->sws)
            continue;
        // These are packed formats, so only the first plane is used, and `src` already points at
        // the top left pixel of the cut-out.
        const uint8_t *srcPlanes[4] = {src, nullptr, nullptr, nullptr};
        const int srcStrides[4] = {f->stride, 0, 0, 0};
        uint8_t *dstPlanes[4] = {out, nullptr, nullptr, nullptr};
        const int dstStrides[4] = {dstStride, 0, 0, 0};
        sws_scale(s->sws.get(), srcPlanes, srcStrides, 0, m.src.height, dstPlanes, dstStrides);
    }
    return true;
}

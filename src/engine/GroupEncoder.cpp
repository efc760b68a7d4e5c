/*
 * Splits a video into groups that each start with a key frame and codes them side by side, one
 * encoder context per worker thread. encode() and repeat() queue items for the current group's
 * worker, run() passes them to code() and files the packets in the item's group, and take()
 * empties the groups from the front, which restores file order whichever worker finishes first.
 * One mutex covers the queues and groups. start() must come before encode(), and stop() joins the
 * threads before it returns the remaining frames.
 */
#include "GroupEncoder.h"

#include <algorithm>
#include <cmath>
#include <set>

int keyFrameGroupWorkers(int requested, unsigned cores, double pixelsPerSecond) {
    if (requested > 0)
        return std::min(requested, 16);
    // 1080p30 keeps one encoder within its frame time with room to spare; 1440p60 needs 18-20 ms
    // of the 16.7 ms a frame has (measured on a busy 2-core machine).
    if (pixelsPerSecond <= 1920.0 * 1080 * 30 || cores < 2)
        return 1;
    // One worker per core within 2 to 4: 3 cores give 3 workers, 16 give 4.
    return std::clamp(int(cores), 2, 4);
}

int keyFrameGroupFrames(int keyInterval, double fps, int maxPoolFrames, int workers) {
    const int halfSecond = std::max(2, int(std::lround(fps / 2)));
    // What the pool limit leaves for the group once the fixed share (workers + 2) is taken off.
    // With 15 frames and 4 workers that is 15 - 6 = 9, which beats half a second at 30 fps (15).
    // It can go negative; the floor of 2 below then wins over the limit.
    const int fits = maxPoolFrames - keyFrameGroupPoolFrames(0, workers);
    return std::max(2, std::min({keyInterval, halfSecond, fits}));
}

int keyFrameGroupPoolFrames(int groupFrames, int workers) {
    // An encoder that is half as fast as the frame rate has half a group left when the next
    // group starts arriving; a whole one covers a slower or a briefly stalled encoder.
    return groupFrames + workers + 2;
}

GroupEncoder::~GroupEncoder() {
    stop();
}

void GroupEncoder::start(std::vector<AvCodecContextPtr> contexts, const SkipFrameMaker &skip,
                         int groupFrames, FrameDone done) {
    m_done = std::move(done);
    m_groupFrames = std::max(1, groupFrames);
    for (AvCodecContextPtr &ctx : contexts) {
        auto w = std::make_unique<Worker>();
        w->ctx = std::move(ctx);
        w->skip = skip;
        m_workers.push_back(std::move(w));
    }
    // Threads start only after m_workers is filled, and each gets a pointer to its heap-held
    // Worker, which stays put until stop() clears the list.
    for (auto &w : m_workers)
        w->thread =
            std::jthread([this, worker = w.get()](std::stop_token st) { run(*worker, st); });
}

void GroupEncoder::post(size_t worker, Item item) {
    Worker &w = *m_workers[worker];
    {
        std::lock_guard lk(m_mutex);
        w.queue.push_back(std::move(item));
    }
    w.wake.notify_one();
}

void GroupEncoder::endGroup() {
    if (!m_current)
        return;
    // The End item makes the worker give back its kept frame and mark the group done; without it
    // take() would never get past this group.
    post(m_currentWorker, Item{Item::Kind::End, nullptr, 0, false, m_current});
    m_current.reset();
}

void GroupEncoder::encode(AVFrame *frame, int64_t pts, bool key) {
    // The same frame again stays with its worker: two workers must never share a frame.
    const bool again = m_current && frame == m_lastFrame;
    // A repeated frame never opens a group, even with `key` set or the group full, so a group can
    // run past m_groupFrames.
    if (!again && (!m_current || key || m_inGroup >= m_groupFrames)) {
        endGroup();
        m_current = std::make_shared<Group>();
        {
            std::lock_guard lk(m_mutex);
            m_groups.push_back(m_current);
        }
        m_currentWorker = size_t(m_groupsStarted++ % int64_t(m_workers.size()));
        m_inGroup = 0;
        // The new group's encoder has not seen the frames just before it, so the first picture
        // must be a key frame whatever the caller asked.
        key = true;
    }
    ++m_inGroup;
    m_lastFrame = frame;
    post(m_currentWorker, Item{Item::Kind::Frame, frame, pts, key && !again, m_current});
}

bool GroupEncoder::repeat(int64_t pts) {
    if (!m_current)
        return false;
    // Not counted in m_inGroup: only encode() brings a group nearer its limit.
    post(m_currentWorker, Item{Item::Kind::Repeat, nullptr, pts, false, m_current});
    return true;
}

bool GroupEncoder::take(std::vector<AvPacketPtr> &out, bool all) {
    if (all)
        endGroup();
    std::unique_lock lk(m_mutex);
    if (all)
        m_groupDone.wait(lk, [&] {
            // A failure also ends the wait, so the caller is not held up until the remaining
            // groups are done.
            return m_failed || std::all_of(m_groups.begin(), m_groups.end(),
                                           [](const auto &g) { return g->done; });
        });
    while (!m_groups.empty()) {
        Group &g = *m_groups.front();
        for (AvPacketPtr &p : g.packets)
            out.push_back(std::move(p));
        g.packets.clear();
        // The front group's packets may leave while it is still being coded, but later groups wait
        // for it: if group 1 is done before group 0, its packets stay here.
        if (!g.done)
            break;
        m_groups.pop_front();
    }
    return !m_failed;
}

void GroupEncoder::failed(const std::string &what) {
    std::lock_guard lk(m_mutex);
    if (!m_failed) {
        m_failed = true;
        m_error = what;
    }
    m_groupDone.notify_all();
}

void GroupEncoder::run(Worker &w, std::stop_token stop) {
    std::vector<AvPacketPtr> out;
    for (;;) {
        Item item;
        bool skipCoding = false;
        {
            std::unique_lock lk(m_mutex);
            w.wake.wait(lk, stop, [&] { return !w.queue.empty(); });
            if (stop.stop_requested() || w.queue.empty())
                return; // stopped: stop() gives the frames back
            item = std::move(w.queue.front());
            w.queue.pop_front();
            // After a failure items are still taken off the queue, uncoded, so frames keep going
            // back and groups still reach done.
            skipCoding = m_failed;
        }
        // The previous frame is held until a different one arrives, since a repeat in between may
        // need it coded again. m_done is called here without m_mutex held.
        if (item.kind == Item::Kind::Frame && w.kept && w.kept != item.frame) {
            m_done(w.kept);
            w.kept = nullptr;
        }
        if (item.kind == Item::Kind::Frame)
            w.kept = item.frame;
        if (!skipCoding && !code(w, item, out))
            failed("encoding failed");
        if (item.kind == Item::Kind::End && w.kept) {
            m_done(w.kept);
            w.kept = nullptr;
        }
        std::lock_guard lk(m_mutex);
        for (AvPacketPtr &p : out)
            item.group->packets.push_back(std::move(p));
        out.clear();
        // Set under the same lock that added the packets, so take() cannot drop a group that still
        // has some to come.
        if (item.kind == Item::Kind::End) {
            item.group->done = true;
            m_groupDone.notify_all();
        }
    }
}

bool GroupEncoder::code(Worker &w, const Item &item, std::vector<AvPacketPtr> &out) {
    AVCodecContext *c = w.ctx.get();
    AVFrame *f = nullptr;
    switch (item.kind) {
    case Item::Kind::End:
        return true;
    case Item::Kind::Repeat: {
        AvPacketPtr p(av_packet_alloc());
        if (!p)
            return false;
        const int made = w.skip.makePacket(*p, item.pts);
        if (made < 0)
            return false;
        if (made == 0) {
            f = w.kept; // no coded repeat for this codec: the frame again
            break;
        }
        out.push_back(std::move(p));
        return true;
    }
    case Item::Kind::Frame:
        f = item.frame;
        break;
    }
    if (!f)
        return true;
    f->pts = item.pts;
    f->pict_type = item.key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (c->flags & AV_CODEC_FLAG_QSCALE)
        f->quality = c->global_quality; // constant quality: the quantiser comes with each frame
    if (avcodec_send_frame(c, f) < 0)
        return false;
    // Takes whatever the encoder has ready for this item. End does not flush the encoder, so a
    // packet it held back would land in a later item's group; the contexts must return packets
    // without delay.
    for (;;) {
        AvPacketPtr p(av_packet_alloc());
        if (!p)
            return false;
        const int r = avcodec_receive_packet(c, p.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0 || !w.skip.noteEncoded(*p))
            return false;
        out.push_back(std::move(p));
    }
}

void GroupEncoder::stop() {
    // All workers are asked to stop before the first join, so they wind down together. Each
    // finishes the item in hand; after its join, `kept` and `queue` can be read without the lock.
    for (auto &w : m_workers) {
        w->thread.request_stop();
        w->wake.notify_all();
    }
    std::set<AVFrame *> left; // a frame can be kept and queued again at once: given back once
    for (auto &w : m_workers) {
        if (w->thread.joinable())
            w->thread.join();
        if (w->kept)
            left.insert(w->kept);
        for (const Item &item : w->queue)
            if (item.frame)
                left.insert(item.frame);
    }
    m_workers.clear();
    for (AVFrame *f : left)
        m_done(f);
    std::lock_guard lk(m_mutex);
    m_groups.clear();
    m_current.reset();
}

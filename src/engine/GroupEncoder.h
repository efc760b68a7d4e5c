#pragma once

#include "FfmpegPtr.h"
#include "SkipFrameMaker.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// Encoders that code on one thread only (MS-MPEG4 V2, WMV 7/8) cannot keep up with a large
// screen. A key frame refers to nothing before it, so the stretch from one key frame to the next
// (a group) can be coded by an encoder of its own: group k goes to encoder k mod N, each on its
// own thread, and the packets are written group by group, in the order of the frames. With the
// same settings every encoder writes the same stream headers, so a player decodes the joined
// stream as one.
//
// Frames in flight: the caller's frames stay with the encoders until coded (each worker also
// keeps its group's last frame, the picture a repeat shows again), so the pool the caller takes
// them from bounds the memory.

// Encoders for the groups of a picture of `pixelsPerSecond` (width x height x frame rate), or 1
// when one encoder keeps up: `requested` (the settings' thread count) when above 1, else one a
// core (at most 4) above 1920 x 1080 at 30 fps, which one encoder codes in time on this class
// of machine and 2560 x 1440 at 60 fps does not.
int keyFrameGroupWorkers(int requested, unsigned cores, double pixelsPerSecond);
// Frames of one group: at most `keyInterval` (the settings' key-frame distance) and half a second,
// so two groups in flight hold about a second of frames; `poolFrames` more must fit into
// `maxPoolFrames`, the frames memory allows.
int keyFrameGroupFrames(int keyInterval, double fps, int maxPoolFrames, int workers);
// The caller's pool for `groupFrames` and `workers`: a group being coded, the next one arriving,
// each worker's kept frame and a few for the queue between the threads.
int keyFrameGroupPoolFrames(int groupFrames, int workers);

// Thread contract: start(), encode(), repeat(), take() and stop() on one thread (the
// encoder/muxer thread); `FrameDone` runs on a worker thread or in stop().
class GroupEncoder {
public:
    using FrameDone = std::function<void(AVFrame *)>;

    GroupEncoder() = default;
    ~GroupEncoder();
    GroupEncoder(const GroupEncoder &) = delete;
    GroupEncoder &operator=(const GroupEncoder &) = delete;

    // Starts one worker per context (opened with the same settings). `skip` is set up for the
    // stream; each worker keeps a copy. `done` gets every frame back once it is no longer needed.
    void start(std::vector<AvCodecContextPtr> contexts, const SkipFrameMaker &skip, int groupFrames,
               FrameDone done);
    bool running() const { return !m_workers.empty(); }
    int groupFrames() const { return m_groupFrames; }

    // Codes `frame` at `pts`; a new group (a key frame) begins with it when `key` is set or the
    // group is full. The frame belongs to the encoder until `done` gives it back; the same
    // frame may come twice in a row (another slot showing it).
    void encode(AVFrame *frame, int64_t pts, bool key);
    // Another slot at `pts` showing the last frame: a coded repeat, or that frame coded again
    // where the codec has none. False before the first frame.
    bool repeat(int64_t pts);
    // Moves the packets that are ready into `out` in file order (pts in the codec's time base);
    // with `all`, first waits until every frame given so far is coded. False after an encoder
    // failed (error()).
    bool take(std::vector<AvPacketPtr> &out, bool all);
    // Ends the workers; what they did not code is dropped and its frames given back.
    void stop();
    const std::string &error() const { return m_error; }

private:
    struct Group {
        std::deque<AvPacketPtr> packets;
        bool done = false; // every item coded (or dropped)
    };
    struct Item {
        enum class Kind { Frame, Repeat, End } kind = Kind::Frame;
        AVFrame *frame = nullptr;
        int64_t pts = 0;
        bool key = false;
        std::shared_ptr<Group> group;
    };
    struct Worker {
        AvCodecContextPtr ctx;
        SkipFrameMaker skip;
        std::deque<Item> queue;
        std::condition_variable_any wake;
        AVFrame *kept = nullptr; // the last frame coded, for repeats (worker thread only)
        std::jthread thread;
    };

    void run(Worker &w, std::stop_token stop);
    // Codes one item on the worker's thread; false when the encoder failed.
    bool code(Worker &w, const Item &item, std::vector<AvPacketPtr> &out);
    void post(size_t worker, Item item);
    void endGroup();
    void failed(const std::string &what);

    std::vector<std::unique_ptr<Worker>> m_workers;
    FrameDone m_done;
    int m_groupFrames = 1;
    std::mutex m_mutex; // the queues, the groups, m_failed and m_error
    std::condition_variable m_groupDone;
    std::deque<std::shared_ptr<Group>> m_groups; // in file order, not yet taken completely
    std::shared_ptr<Group> m_current;
    size_t m_currentWorker = 0;
    AVFrame *m_lastFrame = nullptr; // the frame given last (encode() only)
    int64_t m_groupsStarted = 0;
    int m_inGroup = 0;
    bool m_failed = false;
    std::string m_error;
};

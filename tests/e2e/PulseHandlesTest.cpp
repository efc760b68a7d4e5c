// The owning handles of the sound code: a released stream calls back nothing any more, although
// the sound server still knows it until it answers the release.
#include "AudioTestSupport.h"
#include "audio/PulseConnection.h"

#include <QThread>
#include <atomic>
#include <vector>

using namespace audiotest;

namespace {

// What the stream's callbacks saw; outlives the stream on purpose.
struct Calls {
    std::atomic<int> afterRelease{0};
    std::atomic<bool> released{false};
    void note() {
        if (released)
            ++afterRelease;
    }
};

void noteCall(void *calls) {
    static_cast<Calls *>(calls)->note();
}

} // namespace

// A playback stream with a short buffer asks for data and reports running dry all the time;
// the requests that are on their way when the stream is released (the loop held meanwhile,
// so they queue up) must not reach its callbacks: their object may be gone by then.
TEST(PulseHandles, AReleasedPlaybackStreamCallsNothingMore) {
    TestSink sink(QStringLiteral("handles"));
    ASSERT_TRUE(sink.loaded());
    sink.settle(); // the sink plays in short steps, so requests come often
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        PulseConnection pulse("handles test");
        ASSERT_TRUE(pulse.ready());
        Calls calls;
        PaStreamPtr stream;
        {
            PaLoopLock lock(pulse.loop());
            const pa_sample_spec format{PA_SAMPLE_S16LE, 48000, 2};
            stream.reset(pa_stream_new(pulse.context(), "handles", &format, nullptr));
            ASSERT_TRUE(stream);
            pa_stream *s = stream.get();
            pa_stream_set_state_callback(
                s,
                [](pa_stream *, void *loop) {
                    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
                },
                pulse.loop());
            pa_stream_set_write_callback(
                s,
                [](pa_stream *st, size_t n, void *c) {
                    noteCall(c);
                    pa_stream_write(st, std::vector<char>(n).data(), n, nullptr, 0,
                                    PA_SEEK_RELATIVE);
                },
                &calls);
            pa_stream_set_underflow_callback(
                s, [](pa_stream *, void *c) { noteCall(c); }, &calls);
            pa_buffer_attr attr;
            attr.maxlength = attr.prebuf = attr.minreq = attr.fragsize = uint32_t(-1);
            attr.tlength = uint32_t(pa_usec_to_bytes(20000, &format));
            const QByteArray name = sink.sink().toLocal8Bit();
            ASSERT_GE(pa_stream_connect_playback(s, name.constData(), &attr,
                                                 PA_STREAM_ADJUST_LATENCY, nullptr, nullptr),
                      0);
            pulse.waitLocked([s] {
                const pa_stream_state_t st = pa_stream_get_state(s);
                return st == PA_STREAM_READY || !PA_STREAM_IS_GOOD(st);
            });
            ASSERT_EQ(pa_stream_get_state(s), PA_STREAM_READY);
        }
        QThread::msleep(100); // playing
        {
            PaLoopLock lock(pulse.loop());
            QThread::msleep(100); // the server's requests queue up meanwhile
            stream.reset();
            calls.released = true;
        }
        QThread::msleep(200); // the loop reads what queued up, and the release's answer
        EXPECT_EQ(calls.afterRelease.load(), 0);
    }
}

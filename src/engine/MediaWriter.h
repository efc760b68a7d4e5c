#pragma once

#include "EncoderSettings.h"
#include "FfmpegPtr.h"
#include "GroupEncoder.h"
#include "SkipFrameMaker.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AVAudioFifo;

// Containers written in pieces that close every second (MP4 fragments, MKV clusters), so an
// unfinished file plays up to its last closed piece.
bool isFragmented(const char *container);
// Containers whose file, once finished, is remuxed beside itself into the form players want
// (MP4: the moov in front, no fragments) and renamed over it.
bool needsFinishingRemux(const char *container);

// The encoders and the muxer of one recording file.
// Thread contract: open() on the control thread before the pipeline threads start; everything
// else on the encoder/muxer thread only (the pipeline hands frames and sound there).
class MediaWriter {
public:
    struct Config {
        QString path;
        const char *container = "avi"; // "avi", "asf", "mp4" or "matroska"
        QString videoEncoder;
        VideoEncoderSettings video;
        int width = 0, height = 0;
        AVRational frameRate{20, 1};
        bool audio = false;
        QString audioEncoder;
        AudioEncoderSettings audioSettings;
        int sampleRate = 44100, channels = 2;
        // Where frames go back once coded, when the writer codes them on threads of its own
        // (key-frame groups, GroupEncoder.h; called on those threads). Unset: never.
        std::function<void(AVFrame *)> frameDone;
    };

    MediaWriter() = default;
    ~MediaWriter();
    MediaWriter(const MediaWriter &) = delete;
    MediaWriter &operator=(const MediaWriter &) = delete;

    // Opens the encoders and the file and writes the header. On failure nothing is left on disk
    // and `error` says why.
    bool open(const Config &config, std::string &error);

    // The encoder's input: pixel format and colour tagging that the conversion must produce.
    AVPixelFormat pixelFormat() const { return m_pixFmt; }
    bool fullRange() const { return m_fullRange; }
    // Frames from one key frame to the next as the encoder was set up (at least 1).
    int keyFrameInterval() const;
    // Raw RGB in AVI is stored bottom-up: the converter writes the rows flipped.
    bool flipRows() const { return m_flipRows; }
    const Config &config() const { return m_config; }

    // Whether writeVideo() takes its frames and gives them back through frameDone (key-frame
    // groups coded on threads); otherwise a frame is free again when writeVideo() returns.
    bool takesFrames() const { return m_groups.running(); }
    // Encoder frames the caller's pool should hold for the writer to work side by side (0: no
    // wish). Their memory is the bound: this many times a frame's size.
    int poolFrames() const { return m_poolFrames; }

    // A frame whose pts counts frames (time base 1 / frame rate), after any slots skipped
    // before it (filled with coded repeats where there are some). False once writing failed.
    bool writeVideo(AVFrame *frame);
    // A still screen's slot at `pts`, showing the frame before again. Written as a coded repeat
    // where the codec has one (SkipFrameMaker) and the encoder holds no frame back; otherwise
    // NeedsEncoding, and the caller encodes the frame before again.
    enum class Repeat { Written, NeedsEncoding, Failed };
    Repeat writeRepeat(int64_t pts);
    // Interleaved S16 samples continuing the track; encoded in the encoder's frame size.
    bool writeAudio(const int16_t *samples, int frames);
    // Hands what was muxed to the kernel; remembers the end of complete data (lastGoodPos).
    bool flushIo();
    // Drains the encoders, writes the trailer and closes the file. False on a write error.
    bool finish();
    // Closes without finishing after a write error (the file is then repaired by the caller).
    void abandon();

    bool failed() const { return m_failed; }
    const std::string &error() const { return m_error; }
    int64_t lastGoodPos() const { return m_lastGoodPos; }
    int64_t videoFramesWritten() const { return m_videoFrames; }

private:
    // The encoder of that name, when the container can carry its codec; else null and why.
    const AVCodec *findCarriedEncoder(const QString &encoder, std::string &error) const;
    bool openVideo(std::string &error);
    AvCodecContextPtr openVideoContext(const AVCodec *codec, int threads, bool sliced, int gopSize,
                                       std::string &error) const;
    bool writeVideoInGroups(AVFrame *frame);
    // Writes the groups' packets that are ready (all: after waiting for every one).
    bool writeGroupPackets(bool all);
    bool openAudio(std::string &error);
    // Encodes one picture (null: flushes) and writes what the encoder gives back.
    bool sendVideo(AVFrame *frame);
    bool drain(AVCodecContext *ctx, AVStream *st, bool flushing);
    bool encodeAudioFrame(bool last);
    bool fail(const std::string &what, int err);

    Config m_config;
    AvOutputPtr m_fmt;
    AvCodecContextPtr m_venc, m_aenc;
    AVStream *m_vst = nullptr, *m_ast = nullptr;
    AvPacketPtr m_pkt;
    AvFramePtr m_aframe;
    SwrPtr m_swr;
    AVAudioFifo *m_audioFifo = nullptr; // converted samples waiting for a whole encoder frame
    int64_t m_audioPts = 0;             // the encoder's sample count, from the priming on
    int64_t m_audioTrim = 0;            // samples of the track still to leave out for the priming
    int64_t m_videoFrames = 0;
    int64_t m_videoPackets = 0; // from the encoder; fewer than m_videoFrames while it holds some
    SkipFrameMaker m_skip;
    AVRational m_vtb{1, 20}; // the video encoders' time base
    int m_poolFrames = 0;
    GroupEncoder m_groups;      // last: its workers stop before the members they use go
    int64_t m_nextVideoPts = 0; // the slot after the last frame or repeat written
    bool m_fillGaps = false;    // skipped slots get repeats (all containers but AVI)
    AVPixelFormat m_pixFmt = AV_PIX_FMT_YUV420P;
    bool m_fullRange = false, m_flipRows = false;
    bool m_headerWritten = false, m_failed = false, m_closed = false;
    std::string m_error;
    int64_t m_lastGoodPos = 0;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVPacket;

// The coded picture that shows the previous picture again, for a still screen in containers
// that have no empty sample (ASF, MP4, MKV): written as a packet of its own at the repeat's
// time stamp, it costs a few bytes and no encoding, and the file keeps one frame per slot.
//  - H.264 (CAVLC, picture order type 2, which x264 writes without B-frames): a non-reference
//    P slice of skipped macroblocks. Skipped macroblocks without moving neighbours copy the last
//    reference picture; being non-reference it changes nothing the encoder's next frame refers to,
//    and its frame_num is the one the next reference frame takes, so the stream stays in step.
//  - MS-MPEG4 V2: a P frame of skipped macroblocks (its header has no frame number or time).
//  - Intra-only codecs (Motion JPEG, ...): the last frame's packet again.
// Other codecs (and H.264 set up otherwise) get none: the caller encodes the frame again.
// Thread contract: one thread (the encoder thread).
class SkipFrameMaker {
public:
    // `extradata` holds the encoder's parameter sets when it writes them out of band.
    void init(AVCodecID codec, bool intraOnly, int width, int height, const uint8_t *extradata,
              size_t extradataSize);
    // Every packet the encoder gave, in order: the parameter sets and the last frame's number.
    void noteEncoded(const AVPacket &packet);
    // The repeat's packet data; empty when this codec (or its setup) has none.
    std::vector<uint8_t> make() const;
    // Whether that packet is a key frame (intra-only codecs).
    bool repeatIsKey() const { return m_kind == Kind::Intra; }

private:
    void noteNals(const uint8_t *data, size_t size);
    void noteNal(const uint8_t *nal, size_t size);
    std::vector<uint8_t> h264Skip() const;

    enum class Kind { None, H264, MsMpeg4v2, Intra } m_kind = Kind::None;
    int m_mbWidth = 0, m_mbHeight = 0;
    std::vector<uint8_t> m_lastPacket; // intra-only codecs: the last frame as coded

    // H.264 state from the stream: the active parameter sets and the last picture.
    struct Sps {
        bool valid = false;
        int log2MaxFrameNum = 4, pocType = 0, chromaFormat = 1, mbs = 0;
        bool frameMbsOnly = true;
    } m_sps;
    struct Pps {
        bool valid = false;
        uint32_t id = 0;
        bool cabac = false, weightedPred = false, deblockingControl = false;
        bool redundantPicCount = false, sliceGroups = false;
    } m_pps;
    bool m_havePicture = false;
    uint32_t m_frameNum = 0; // frame_num of the last picture coded
    bool m_lastWasReference = false;
};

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
//  - H.264 (CAVLC, one reference frame, as x264's ultrafast preset writes it): a P slice of
//    skipped macroblocks, which copies the last picture. It is a reference picture like the
//    encoder's own (two non-reference pictures in a row are not allowed with the picture order
//    type x264 writes without B-frames), so the encoder's frames after repeats are renumbered
//    (frame_num, a fixed-width field of each slice header) to count on from the repeats; their
//    one reference, the most recent picture, is the repeat, which holds the same pixels.
//  - MS-MPEG4 V2: a P frame of skipped macroblocks (its header has no frame number or time).
//  - Intra-only codecs (Motion JPEG, ...): the last frame's packet again.
// Other codecs (and H.264 set up otherwise) get none: the caller encodes the frame again.
// Thread contract: one thread (the encoder thread).
class SkipFrameMaker {
public:
    // `extradata` holds the encoder's parameter sets when it writes them out of band.
    void init(AVCodecID codec, bool intraOnly, int width, int height, const uint8_t *extradata,
              size_t extradataSize);
    // Every packet the encoder gave, in order, before it is written: notes the parameter sets
    // and the last frame's number, and renumbers H.264 frames that follow repeats. False when
    // out of memory.
    bool noteEncoded(AVPacket &packet);
    // The next repeat's packet data, which the caller writes next; empty when this codec (or
    // its setup) has none.
    std::vector<uint8_t> make();
    // Whether that packet is a key frame (intra-only codecs).
    bool repeatIsKey() const { return m_kind == Kind::Intra; }
    // make() as a packet of one slot at `pts` (encoder time base): 1 when made, 0 when there
    // is none (encode the picture again), an AVERROR when out of memory.
    int makePacket(AVPacket &packet, int64_t pts);

private:
    // Notes the NAL units of an Annex B stream; returns it renumbered (empty: unchanged).
    std::vector<uint8_t> noteNals(const uint8_t *data, size_t size);
    // Notes one NAL unit; returns it renumbered (empty: unchanged).
    std::vector<uint8_t> noteNal(const uint8_t *nal, size_t size);
    std::vector<uint8_t> h264Skip();

    enum class Kind { None, H264, MsMpeg4v2, Intra } m_kind = Kind::None;
    int m_mbWidth = 0, m_mbHeight = 0;
    std::vector<uint8_t> m_lastPacket; // intra-only codecs: the last frame as coded

    // H.264 state from the stream: the active parameter sets and the last picture.
    struct Sps {
        bool valid = false;
        int log2MaxFrameNum = 4, pocType = 0, chromaFormat = 1, mbs = 0, refFrames = 0;
        bool frameMbsOnly = true;
    } m_sps;
    struct Pps {
        bool valid = false;
        uint32_t id = 0;
        bool cabac = false, weightedPred = false, deblockingControl = false;
        bool redundantPicCount = false, sliceGroups = false;
    } m_pps;
    bool m_havePicture = false;
    uint32_t m_frameNum = 0; // frame_num of the last picture written (after renumbering)
    bool m_lastWasReference = false;
    uint32_t m_repeatsSinceIdr = 0; // modulo MaxFrameNum: what the encoder's frames are moved by
};

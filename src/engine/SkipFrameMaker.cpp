#include "SkipFrameMaker.h"
#include "BitStream.h"

#include <algorithm>

extern "C" {
#include <libavcodec/defs.h>
#include <libavcodec/packet.h>
}

namespace {
constexpr int kNalSlice = 1, kNalIdr = 5, kNalSps = 7, kNalPps = 8;

// The payload of a NAL unit without its emulation-prevention bytes.
std::vector<uint8_t> unescape(const uint8_t *p, size_t n) {
    std::vector<uint8_t> out;
    out.reserve(n);
    int zeros = 0;
    for (size_t i = 0; i < n; ++i) {
        if (zeros >= 2 && p[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = p[i] == 0 ? zeros + 1 : 0;
        out.push_back(p[i]);
    }
    return out;
}

std::vector<uint8_t> escape(uint8_t header, const std::vector<uint8_t> &rbsp) {
    std::vector<uint8_t> out = {header};
    out.reserve(rbsp.size() + rbsp.size() / 64 + 2);
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

void overwriteBits(std::vector<uint8_t> &bytes, size_t pos, int n, uint32_t value) {
    for (int i = 0; i < n; ++i, ++pos) {
        const uint8_t mask = uint8_t(0x80u >> (pos % 8));
        if ((value >> (n - 1 - i)) & 1u)
            bytes[pos / 8] |= mask;
        else
            bytes[pos / 8] &= uint8_t(~mask);
    }
}

// Profiles whose sequence parameter set carries the chroma format and bit depths.
bool highProfile(uint32_t profile) {
    for (uint32_t p : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
        if (profile == p)
            return true;
    return false;
}
} // namespace

void SkipFrameMaker::init(AVCodecID codec, bool intraOnly, int width, int height,
                          const uint8_t *extradata, size_t extradataSize) {
    m_mbWidth = (width + 15) / 16;
    m_mbHeight = (height + 15) / 16;
    if (codec == AV_CODEC_ID_H264)
        m_kind = Kind::H264;
    else if (codec == AV_CODEC_ID_MSMPEG4V2)
        m_kind = Kind::MsMpeg4v2;
    else if (intraOnly)
        m_kind = Kind::Intra;
    else
        m_kind = Kind::None;
    if (m_kind == Kind::H264 && extradata && extradataSize > 0)
        noteNals(extradata, extradataSize);
}

bool SkipFrameMaker::noteEncoded(AVPacket &packet) {
    switch (m_kind) {
    case Kind::H264: {
        const std::vector<uint8_t> renumbered = noteNals(packet.data, size_t(packet.size));
        if (renumbered.empty())
            return true;
        AVBufferRef *buf = av_buffer_alloc(renumbered.size() + AV_INPUT_BUFFER_PADDING_SIZE);
        if (!buf)
            return false;
        std::copy(renumbered.begin(), renumbered.end(), buf->data);
        std::fill(buf->data + renumbered.size(), buf->data + buf->size, uint8_t(0));
        av_buffer_unref(&packet.buf);
        packet.buf = buf;
        packet.data = buf->data;
        packet.size = int(renumbered.size());
        return true;
    }
    case Kind::MsMpeg4v2:
        m_havePicture = true;
        break;
    case Kind::Intra:
        if (packet.flags & AV_PKT_FLAG_KEY)
            m_lastPacket.assign(packet.data, packet.data + packet.size);
        else
            m_lastPacket.clear();
        break;
    case Kind::None:
        break;
    }
    return true;
}

// The encoder's packets are Annex B (start codes) also when the muxer stores them with length
// prefixes; a packet in another form is not understood, and then no repeat is made.
std::vector<uint8_t> SkipFrameMaker::noteNals(const uint8_t *data, size_t size) {
    std::vector<uint8_t> out;
    bool changed = false;
    auto take = [&](const uint8_t *nal, size_t n) {
        std::vector<uint8_t> fixed = noteNal(nal, n);
        out.insert(out.end(), {0, 0, 0, 1});
        if (fixed.empty()) {
            out.insert(out.end(), nal, nal + n);
        } else {
            out.insert(out.end(), fixed.begin(), fixed.end());
            changed = true;
        }
    };
    size_t i = 0, start = 0;
    bool inNal = false;
    while (i + 2 < size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (inNal) {
                size_t end = i;
                while (end > start && data[end - 1] == 0)
                    --end;
                take(data + start, end - start);
            }
            i += 3;
            start = i;
            inNal = true;
        } else {
            ++i;
        }
    }
    if (inNal && start < size)
        take(data + start, size - start);
    if (!inNal) {
        m_havePicture = false; // not Annex B: the stream's state is unknown from here on
        m_kind = Kind::None;
    }
    return changed ? out : std::vector<uint8_t>();
}

std::vector<uint8_t> SkipFrameMaker::noteNal(const uint8_t *nal, size_t size) {
    if (size < 2)
        return {};
    const int type = nal[0] & 0x1f;
    const bool reference = (nal[0] >> 5) & 3;
    const std::vector<uint8_t> rbsp = unescape(nal + 1, size - 1);
    BitReader r(rbsp.data(), rbsp.size());
    if (type == kNalSps) {
        Sps s;
        const uint32_t profile = r.bits(8);
        r.bits(16); // constraint flags, level
        r.ue();     // id
        if (highProfile(profile)) {
            s.chromaFormat = int(r.ue());
            if (s.chromaFormat == 3)
                r.bits(1); // separate colour planes
            r.ue();        // bit depths
            r.ue();
            r.bits(1);
            if (r.bits(1)) { // scaling matrices: not written by our encoder setups
                m_sps = Sps{};
                return {};
            }
        }
        s.log2MaxFrameNum = int(r.ue()) + 4;
        s.pocType = int(r.ue());
        if (s.pocType == 0)
            r.ue();
        else if (s.pocType == 1) {
            m_sps = Sps{};
            return {};
        }
        s.refFrames = int(r.ue());
        r.bits(1); // gaps in frame_num allowed
        const uint32_t mbWidth = r.ue() + 1, mapHeight = r.ue() + 1;
        s.frameMbsOnly = r.bits(1);
        s.mbs = int(mbWidth * mapHeight * (s.frameMbsOnly ? 1 : 2));
        s.valid = !r.overrun() && s.log2MaxFrameNum <= 16;
        m_sps = s;
    } else if (type == kNalPps) {
        Pps p;
        p.id = r.ue();
        r.ue(); // sequence parameter set id
        p.cabac = r.bits(1);
        r.bits(1); // bottom field order present
        p.sliceGroups = r.ue() > 0;
        r.ue(); // default reference counts
        r.ue();
        p.weightedPred = r.bits(1);
        r.bits(2);
        r.se(); // initial quantisers, chroma offset
        r.se();
        r.se();
        p.deblockingControl = r.bits(1);
        r.bits(1); // constrained intra prediction
        p.redundantPicCount = r.bits(1);
        p.valid = !r.overrun();
        m_pps = p;
    } else if (type == kNalSlice || type == kNalIdr) {
        if (!m_sps.valid)
            return {};
        r.ue(); // first macroblock
        r.ue(); // slice type
        r.ue(); // picture parameter set id
        const size_t at = r.position();
        const uint32_t coded = r.bits(m_sps.log2MaxFrameNum);
        m_havePicture = !r.overrun();
        m_lastWasReference = reference;
        if (type == kNalIdr)
            m_repeatsSinceIdr = 0;
        const uint32_t mask = (1u << m_sps.log2MaxFrameNum) - 1;
        m_frameNum = (coded + m_repeatsSinceIdr) & mask;
        if (m_frameNum == coded || !m_havePicture)
            return {};
        std::vector<uint8_t> fixed = rbsp;
        overwriteBits(fixed, at, m_sps.log2MaxFrameNum, m_frameNum);
        return escape(nal[0], fixed);
    }
    return {};
}

std::vector<uint8_t> SkipFrameMaker::make() {
    switch (m_kind) {
    case Kind::H264:
        return h264Skip();
    case Kind::MsMpeg4v2: {
        if (!m_havePicture)
            return {};
        BitWriter w;
        w.bits(2, 1);  // P picture
        w.bits(5, 31); // quantiser: nothing is quantised
        w.bits(1, 1);  // macroblocks carry a skip bit
        w.ones(size_t(m_mbWidth) * size_t(m_mbHeight));
        w.align();
        return w.bytes();
    }
    case Kind::Intra:
        return m_lastPacket;
    case Kind::None:
        break;
    }
    return {};
}

int SkipFrameMaker::makePacket(AVPacket &packet, int64_t pts) {
    const std::vector<uint8_t> data = make();
    if (data.empty())
        return 0;
    if (const int r = av_new_packet(&packet, int(data.size())); r < 0)
        return r;
    std::copy(data.begin(), data.end(), packet.data);
    packet.pts = packet.dts = pts;
    packet.duration = 1;
    if (repeatIsKey())
        packet.flags |= AV_PKT_FLAG_KEY;
    return 1;
}

std::vector<uint8_t> SkipFrameMaker::h264Skip() {
    // Only the setups written here: CAVLC, one slice group, progressive, order type 2, and one
    // reference frame (the encoder's frames after repeats refer to the last picture only).
    if (!m_havePicture || !m_lastWasReference || !m_sps.valid || !m_pps.valid ||
        m_sps.pocType != 2 || !m_sps.frameMbsOnly || m_sps.refFrames != 1 || m_pps.cabac ||
        m_pps.sliceGroups || m_sps.mbs <= 0)
        return {};
    const uint32_t mask = (1u << m_sps.log2MaxFrameNum) - 1;
    const uint32_t frameNum = (m_frameNum + 1) & mask;
    BitWriter w;
    w.ue(0); // first macroblock
    w.ue(5); // P, as every slice of the picture
    w.ue(m_pps.id);
    w.bits(m_sps.log2MaxFrameNum, frameNum);
    if (m_pps.redundantPicCount)
        w.ue(0);
    w.bits(1, 1); // one reference picture: the last one
    w.ue(0);
    w.bits(1, 0); // reference list as it is
    if (m_pps.weightedPred) {
        w.ue(0); // luma weight denominator
        if (m_sps.chromaFormat != 0)
            w.ue(0);
        w.bits(1, 0); // no luma weights
        if (m_sps.chromaFormat != 0)
            w.bits(1, 0);
    }
    w.bits(1, 0); // reference marking by sliding window, as the encoder's frames
    w.se(0);      // quantiser as the picture's
    if (m_pps.deblockingControl)
        w.ue(1);               // nothing to filter between copied macroblocks
    w.ue(uint32_t(m_sps.mbs)); // every macroblock skipped
    w.bits(1, 1);              // stop bit
    w.align();
    m_frameNum = frameNum;
    m_repeatsSinceIdr = (m_repeatsSinceIdr + 1) & mask;
    std::vector<uint8_t> out = {0, 0, 0, 1};
    const std::vector<uint8_t> nal = escape(0x41, w.bytes()); // reference P slice, not IDR
    out.insert(out.end(), nal.begin(), nal.end());
    return out;
}

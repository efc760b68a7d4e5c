#include "PipeWireScreenSource.h"
#include "PipeWireScreenFeed.h"

#include <algorithm>
#include <cstring>

PipeWireScreenSource::PipeWireScreenSource(std::shared_ptr<const PipeWireScreenFeed> feed)
    : m_feed(std::move(feed)) {}

PipeWireScreenSource::~PipeWireScreenSource() = default;

bool PipeWireScreenSource::isOpen() const {
    return m_feed && m_feed->isOpen();
}

const std::string &PipeWireScreenSource::error() const {
    static const std::string none = "no screen-sharing stream";
    return m_feed ? m_feed->error() : none;
}

bool PipeWireScreenSource::GetScreenMediaType(const ScreenGrabSettings &s, ScreenMediaType &type) {
    if (!isOpen())
        return false;
    m_settings = s;
    ScreenMediaType t;
    // As on X11: a crop rectangle is in desktop coordinates from 0,0; otherwise the display.
    const std::vector<ScreenRect> rects = m_feed->streamRects();
    if (s.croppingEnabled || rects.empty())
        t.source = m_feed->desktop();
    else
        t.source = rects[size_t(std::clamp(s.monitor, 0, int(rects.size()) - 1))];
    // Before the first frame a stream's size may not be known yet.
    if (t.source.empty() && !s.croppingEnabled)
        return false;
    chooseFrameSize(s.croppingEnabled, s.cropWidth, s.cropHeight, s.requestedWidth,
                    s.requestedHeight, t.source, t.width, t.height);
    if (t.width <= 0 || t.height <= 0)
        return false;
    t.stride = t.width * 4;
    t.imageSize = size_t(t.stride) * t.height;
    if (!s.croppingEnabled && s.requestedWidth != 0 && s.requestedHeight != 0) {
        t.rx = double(t.width) / t.source.width;
        t.ry = double(t.height) / t.source.height;
    }
    m_type = t;
    m_image.assign(t.imageSize, 0);
    type = t;
    return true;
}

ScreenRect PipeWireScreenSource::area() const {
    if (!m_settings.croppingEnabled)
        return m_type.source;
    ScreenRect a{m_type.source.x, m_type.source.y, m_type.width, m_type.height};
    a.x += m_settings.cropX ? m_settings.cropX->load(std::memory_order_relaxed) : 0;
    a.y += m_settings.cropY ? m_settings.cropY->load(std::memory_order_relaxed) : 0;
    return a;
}

uint8_t *PipeWireScreenSource::grab() {
    if (m_image.empty())
        return nullptr;
    if (m_feed->copyArea(area(), m_image.data(), m_type.width, m_type.height, m_type.stride)) {
        m_hadFrame = true;
        m_renewed = true;
    } else if (!m_hadFrame) {
        // nothing came yet: a black picture, fresh each time (overlays are laid on it anew)
        std::fill(m_image.begin(), m_image.end(), uint8_t(0));
        m_renewed = true;
    } else {
        m_renewed = false;
    }
    return m_image.data();
}

bool PipeWireScreenSource::changed(const ScreenRect &a) {
    const uint64_t serial = m_feed->frameSerial();
    const bool moved = a.x != m_lastArea.x || a.y != m_lastArea.y || a.width != m_lastArea.width ||
                       a.height != m_lastArea.height;
    const bool changed = !m_asked || serial != m_serial || moved;
    m_asked = true;
    m_serial = serial;
    m_lastArea = a;
    return changed;
}

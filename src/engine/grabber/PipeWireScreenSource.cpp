#include "PipeWireScreenSource.h"
#include "PipeWireScreenFeed.h"
#include "StreamFrameTiming.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
int64_t steadyNowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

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
    // Not cleared: a grab fills an image before it is shown (black until the first frame).
    for (ResidentBlock &image : m_images)
        image = ResidentBlock(t.imageSize);
    if (!m_images[0] || !m_images[1])
        return false;
    m_imageSize = t.imageSize;
    m_hadFrame = false;
    m_shown = 0;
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
    uint8_t *shown = m_images[size_t(m_shown)].data();
    uint8_t *next = m_images[size_t(m_shown ^ 1)].data();
    if (!shown)
        return nullptr;
    // The moment this picture stands for: when the stream thread asked whether the screen
    // changed, just before it stamped the slot (a grab without that question: now). The frame
    // of that moment may still be on its way from the compositor when frames carry their
    // time: it is waited for a little (unless the compositor cannot have made one since the
    // newest), then the latest frame not after the moment is taken.
    const int64_t moment = m_momentFresh ? m_momentUs : steadyNowUs();
    m_momentFresh = false;
    if (streamFrameMayCome(m_feed->newestFrameUs(), m_feed->frameGapUs(), moment))
        m_feed->waitForFramePast(moment,
                                 moment + streamFrameWaitUs(m_feed->arrivalDelayUs(), m_slotUs));
    bool newerLeft = false;
    m_unchanged = false;
    if (m_feed->copyArea(area(), next, m_type.width, m_type.height, m_type.stride, moment,
                         &newerLeft)) {
        // The image before may carry the caller's overlays: then it differs, as it should.
        m_unchanged = m_hadFrame && std::memcmp(next, shown, m_imageSize) == 0;
        m_shown ^= 1;
        m_hadFrame = true;
        m_renewed = true;
    } else if (!m_hadFrame) {
        // nothing came yet: a black picture, fresh each time (overlays are laid on it anew)
        std::memset(shown, 0, m_imageSize);
        m_renewed = true;
    } else {
        // no frame yet, or only frames newer than the moment: the picture before holds
        m_renewed = false;
    }
    m_newerLeft = newerLeft;
    return m_images[size_t(m_shown)].data();
}

bool PipeWireScreenSource::changed(const ScreenRect &a) {
    const int64_t now = steadyNowUs();
    // The stream thread asks once a slot.
    if (m_momentUs >= 0 && now > m_momentUs) {
        m_gapsUs[m_gapAt++ % m_gapsUs.size()] = now - m_momentUs;
        m_slotUs = streamSlotUs(m_gapsUs.data(), int(std::min(m_gapAt, m_gapsUs.size())));
    }
    m_momentUs = now;
    m_momentFresh = true;
    const uint64_t serial = m_feed->frameSerial();
    const bool moved = a.x != m_lastArea.x || a.y != m_lastArea.y || a.width != m_lastArea.width ||
                       a.height != m_lastArea.height;
    // A frame that was newer than the last grab's moment is news for this slot.
    const bool changed = !m_asked || serial != m_serial || moved || m_newerLeft;
    m_asked = true;
    m_serial = serial;
    m_lastArea = a;
    return changed;
}

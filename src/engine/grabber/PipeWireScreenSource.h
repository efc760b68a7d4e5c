#pragma once

#include "ResidentMemory.h"
#include "ScreenSource.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class PipeWireScreenFeed;

// The desktop's screen-sharing stream as the recording's screen: the capture area cut out of
// the frame that shows the moment of the slot (scaled where the stream is larger than its
// place on the desktop): where the compositor stamps its frames with their time, a grab waits
// a little for the frame of its moment and takes the latest not after it. The
// pointer is in the frames when the desktop draws it there (the session's cursor mode). A
// frame comes only when the screen changed, so an unchanged serial is a still screen. Before
// the first frame the picture is black; after the desktop ended the stream the last one holds.
class PipeWireScreenSource final : public ScreenSource {
public:
    explicit PipeWireScreenSource(std::shared_ptr<const PipeWireScreenFeed> feed);
    ~PipeWireScreenSource() override;

    bool isOpen() const override;
    const std::string &error() const override;
    bool GetScreenMediaType(const ScreenGrabSettings &settings, ScreenMediaType &type) override;
    uint8_t *grab() override;
    bool lastGrabRenewed() const override { return m_renewed; }
    bool lastGrabUnchanged() const override { return m_unchanged; }
    bool changed(const ScreenRect &area) override;

private:
    ScreenRect area() const;

    std::shared_ptr<const PipeWireScreenFeed> m_feed;
    ScreenGrabSettings m_settings;
    ScreenMediaType m_type;
    // Two images, grabbed into in turn, so a new frame can be told from the one before by
    // comparing them: the compositor sends a frame for every repaint, also one that changed
    // nothing, and such a frame is not worth an encode.
    std::array<ResidentBlock, 2> m_images;
    size_t m_imageSize = 0;
    int m_shown = 0; // the image the last grab returned
    bool m_renewed = true;
    bool m_unchanged = false;
    bool m_newerLeft = false; // the last grab left a frame newer than its moment
    int64_t m_momentUs = -1;  // when the stream thread last asked for changes (steady clock)
    bool m_momentFresh = false;
    std::array<int64_t, 9> m_gapsUs{}; // the last gaps between those questions
    size_t m_gapAt = 0;
    int64_t m_slotUs = 0; // their median, 0 before two questions
    bool m_hadFrame = false;
    bool m_asked = false;
    uint64_t m_serial = 0;
    ScreenRect m_lastArea;
};

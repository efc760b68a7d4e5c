#pragma once

#include "ScreenChangeWatch.h"
#include "ScreenSource.h"

#include <memory>

// The X server's screen: the XCB grabber, and DAMAGE to tell a still screen (without it, or
// with CAPTURO_NO_DAMAGE=1, every slot is grabbed; stderr says so).
class X11ScreenSource final : public ScreenSource {
public:
    // `displayName` null: $DISPLAY.
    explicit X11ScreenSource(const char *displayName);

    bool isOpen() const override { return m_grabber.isOpen(); }
    const std::string &error() const override { return m_grabber.error(); }
    bool GetScreenMediaType(const ScreenGrabSettings &settings, ScreenMediaType &type) override;
    uint8_t *grab() override { return m_grabber.grab(); }
    bool lastGrabRenewed() const override { return m_grabber.lastGrabRenewed(); }
    bool changed(const ScreenRect &area) override { return !m_watch || m_watch->changed(area); }

private:
    std::string m_display;
    ScreenFrameGrabber m_grabber;
    std::unique_ptr<ScreenChangeWatch> m_watch;
};

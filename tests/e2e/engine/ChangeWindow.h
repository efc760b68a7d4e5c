#pragma once

// A plain window that a test paints in one picture after another at moments it picks, and the
// helpers to place those moments on a recording's timeline (its "started_us=" line).
#include "TestPattern.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace EngineTest {

inline int64_t steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The number after "key=" in a recording tool's output, or -1.
inline long long logValue(const std::string &log, const std::string &key) {
    std::smatch m;
    if (std::regex_search(log, m, std::regex("\\b" + key + "=(-?\\d+)")))
        return std::stoll(m[1]);
    return -1;
}

class ChangeWindow {
public:
    ChangeWindow(int x, int y, int w, int h) : m_w(w), m_h(h) {
        c = xcb_connect(nullptr, nullptr);
        xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_depth = s->root_depth;
        win = xcb_generate_id(c);
        const uint32_t values[] = {0, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, int16_t(x), int16_t(y),
                          uint16_t(w), uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, win, 0, nullptr);
        xcb_map_window(c, win);
        sync();
    }
    ~ChangeWindow() {
        xcb_destroy_window(c, win);
        sync();
        xcb_disconnect(c);
    }
    ChangeWindow(const ChangeWindow &) = delete;
    ChangeWindow &operator=(const ChangeWindow &) = delete;

    // Paints the whole window in `rgb`, on top of the other windows; with `checker` > 0 every
    // other checker x checker square, the top left one first, is `dark` instead (detail for the
    // encoder). Returns once
    // the server has drawn it.
    void fill(const TestPattern::Rgb &rgb, int checker = 0, const TestPattern::Rgb &dark = {}) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, win, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // drawn off screen, then shown in one request, so a grab never sees half of it
        const xcb_pixmap_t pix = xcb_generate_id(c);
        xcb_create_pixmap(c, m_depth, pix, win, uint16_t(m_w), uint16_t(m_h));
        setColour(rgb);
        const xcb_rectangle_t r{0, 0, uint16_t(m_w), uint16_t(m_h)};
        xcb_poly_fill_rectangle(c, pix, gc, 1, &r);
        if (checker > 0) {
            std::vector<xcb_rectangle_t> squares;
            for (int y = 0; y < m_h; y += checker)
                for (int x = (y / checker % 2) * checker; x < m_w; x += 2 * checker)
                    squares.push_back(
                        {int16_t(x), int16_t(y), uint16_t(checker), uint16_t(checker)});
            setColour(dark);
            xcb_poly_fill_rectangle(c, pix, gc, uint32_t(squares.size()), squares.data());
        }
        xcb_copy_area(c, pix, win, gc, 0, 0, 0, 0, uint16_t(m_w), uint16_t(m_h));
        xcb_free_pixmap(c, pix);
        sync();
    }

private:
    void setColour(const TestPattern::Rgb &rgb) {
        const uint32_t pixel = uint32_t(rgb.r) << 16 | uint32_t(rgb.g) << 8 | uint32_t(rgb.b);
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &pixel);
    }
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    int m_w, m_h;
    uint8_t m_depth = 24;
    xcb_connection_t *c = nullptr;
    xcb_window_t win = 0;
    xcb_gcontext_t gc = 0;
};

} // namespace EngineTest

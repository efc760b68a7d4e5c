// engine_pattern_window: maps an override-redirect window painting TestPattern at desktop
// coordinates, for the engine's end-to-end tests and the benchmark.
//   engine_pattern_window X Y W H [--animate FPS] [--move-pointer] [--noise] [--idle | --typing]
// With --animate the pattern scrolls every frame (and the pointer circles with --move-pointer).
// With --idle the pattern moves on once a second; with --typing the window is a dark terminal
// where a character appears about every 150 ms (lines wrap, the text scrolls up at the bottom).
// In both the pointer rests in the middle of the window.
// Prints "ready" once the window is mapped and painted. Ends on SIGTERM.
#include "TestPattern.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

static volatile sig_atomic_t g_stop = 0;

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y W H [--animate FPS] [--move-pointer]\n", argv[0]);
        return 2;
    }
    const int X = std::atoi(argv[1]), Y = std::atoi(argv[2]), W = std::atoi(argv[3]),
              H = std::atoi(argv[4]);
    double fps = 0;
    bool movePointer = false, noise = false, idle = false, typing = false;
    for (int i = 5; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--animate") && i + 1 < argc)
            fps = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--move-pointer"))
            movePointer = true;
        else if (!std::strcmp(argv[i], "--noise"))
            noise = true; // fine detail, which costs bits (for encoder settings tests)
        else if (!std::strcmp(argv[i], "--idle"))
            idle = true;
        else if (!std::strcmp(argv[i], "--typing"))
            typing = true;
    }
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {0, 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, s->root, int16_t(X), int16_t(Y), uint16_t(W),
                      uint16_t(H), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, nullptr);
    xcb_map_window(c, win);
    std::vector<uint32_t> img(size_t(W) * H);
    // rows per PutImage request, within the server's request size
    const uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4u - 64;
    const int band = std::max(1, int(maxBytes / (uint32_t(W) * 4)));
    // One row per band of blocks, then copies: cheap enough to repaint 1080p every frame
    // without the window's own CPU crowding the recording it is measured against.
    std::vector<uint32_t> row(static_cast<size_t>(W), 0u);
    auto paint = [&](int phase) {
        for (int y = 0; y < H; ++y) {
            if (y == 0 || (Y + y) % TestPattern::kBlock == 0)
                for (int x = 0; x < W; ++x) {
                    const auto p = TestPattern::at(X + x, Y + y, phase);
                    row[size_t(x)] = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b);
                }
            std::copy(row.begin(), row.end(), img.begin() + ptrdiff_t(y) * W);
            if (noise)
                for (int x = 0; x < W; ++x)
                    img[size_t(y) * W + x] ^=
                        (((uint32_t(x) * 2654435761u) ^ (uint32_t(y + phase) * 40503u)) >> 26) *
                        0x010101u;
        }
        for (int y = 0; y < H; y += band) {
            const int h = std::min(band, H - y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, gc, uint16_t(W), uint16_t(h), 0,
                          int16_t(y), 0, s->root_depth, uint32_t(W) * h * 4,
                          reinterpret_cast<const uint8_t *>(img.data() + size_t(y) * W));
        }
        xcb_flush(c);
    };
    // The terminal of --typing: character cells of 9 x 18 pixels, light strokes on dark grey.
    constexpr int kCellW = 9, kCellH = 18;
    const uint32_t termBack = 0x202020, termInk = 0xd0d0d0;
    auto fillRect = [&](uint32_t colour, int x, int y, int w, int h) {
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t r{int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
        xcb_poly_fill_rectangle(c, win, gc, 1, &r);
    };
    int col = 0, line = 0, typed = 0;
    auto typeOne = [&] {
        const int cols = std::max(1, W / kCellW - 2), lines = std::max(1, H / kCellH - 2);
        if (col >= cols || (typed % 53) == 52) { // a line ends (wrapped or at a "newline")
            col = 0;
            if (++line >= lines) {
                // scroll the text up one line, as a terminal does
                line = lines - 1;
                xcb_copy_area(c, win, win, gc, kCellW, 2 * kCellH, kCellW, kCellH,
                              uint16_t(cols * kCellW), uint16_t((lines - 1) * kCellH));
                fillRect(termBack, kCellW, kCellH * (lines), cols * kCellW, kCellH);
            }
        }
        ++typed;
        const int x = kCellW * (1 + col), y = kCellH * (1 + line);
        // a glyph: a few strokes that differ from character to character
        const unsigned g = unsigned(typed) * 2654435761u;
        fillRect(termInk, x + 1, y + 3, 1 + int(g % 6), 2);
        fillRect(termInk, x + 1 + int((g >> 4) % 5), y + 3, 2, 11);
        fillRect(termInk, x + 1, y + 6 + int((g >> 8) % 7), 6, 2);
        ++col;
        xcb_flush(c);
    };
    if (typing) {
        fillRect(termBack, 0, 0, W, H);
    } else {
        paint(0);
    }
    if (idle || typing) {
        xcb_warp_pointer(c, XCB_NONE, s->root, 0, 0, 0, 0, int16_t(X + W / 2), int16_t(Y + H / 2));
        xcb_flush(c);
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // painted on the server
    std::printf("ready\n");
    std::fflush(stdout);
    if (idle || typing) {
        const auto period = std::chrono::milliseconds(idle ? 1000 : 150);
        auto next = std::chrono::steady_clock::now();
        int step = 0;
        while (!g_stop && !xcb_connection_has_error(c)) {
            next += period;
            std::this_thread::sleep_until(next);
            if (idle)
                paint(++step * TestPattern::kBlock / 2);
            else
                typeOne();
            while (xcb_generic_event_t *e = xcb_poll_for_event(c))
                free(e);
        }
        xcb_disconnect(c);
        return 0;
    }
    int frame = 0;
    auto next = std::chrono::steady_clock::now();
    while (!g_stop) {
        if (fps > 0) {
            next += std::chrono::microseconds(int64_t(1e6 / fps));
            std::this_thread::sleep_until(next);
            ++frame;
            paint(frame * TestPattern::kBlock / 2); // half a block a frame
            if (movePointer) {
                const double a = frame * 0.1;
                xcb_warp_pointer(c, XCB_NONE, s->root, 0, 0, 0, 0,
                                 int16_t(X + W / 2 + std::cos(a) * W / 3),
                                 int16_t(Y + H / 2 + std::sin(a) * H / 3));
                xcb_flush(c);
            }
            while (xcb_generic_event_t *e = xcb_poll_for_event(c))
                free(e);
        } else {
            // repaint on expose; poll so SIGTERM ends the loop
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_EXPOSE)
                    paint(0);
                free(e);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (xcb_connection_has_error(c))
            break;
    }
    xcb_disconnect(c);
    return 0;
}

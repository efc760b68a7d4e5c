#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One image-overlay slot as the engine's operations set it (the watermark hand-off).
struct ImageOverlaySettings {
    bool enabled = false;
    bool useTransparentColor = false;
    bool transparent = false;
    // Extra transparency of the whole picture: 0 = none (the picture's own alpha), 255 = invisible.
    int alphaBlendValue = 0;
    uint32_t transparentColor = 0xFFFFFF; // Windows colour value 0x00BBGGRR
    bool alphaBlend = false;              // use the picture's alpha channel
    QString file;
    int left = 0, top = 0;
    int width = -1, height = -1; // -1: the picture's own size
};

// An overlay made ready for the stream thread: premultiplied BGRA pixels and, per row, the span
// that is not fully transparent, so a frame touches only the overlay's visible pixels.
class PreparedOverlay {
public:
    // Loads and prepares; false (with `error`) when the picture cannot be read.
    bool prepare(const ImageOverlaySettings &settings, QString *error = nullptr);
    // Lays the overlay over a BGRA/BGR0 frame; parts outside the frame are clipped.
    void blend(uint8_t *frame, int width, int height, int stride) const;
    bool empty() const { return m_rows.empty(); }
    int width() const { return m_w; }
    int height() const { return m_h; }

private:
    struct Span {
        int row, x0, x1;
    };
    std::vector<uint32_t> m_px; // premultiplied 0xAARRGGBB
    std::vector<Span> m_rows;
    int m_w = 0, m_h = 0, m_left = 0, m_top = 0;
};

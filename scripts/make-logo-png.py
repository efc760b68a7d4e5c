#!/usr/bin/env python3
"""Draws the built-in watermark picture (LOGO): 330 x 50, RGBA.

A dark translucent badge with soft edges, a red record dot and the name in white block
letters. Run once; the result is committed as resources/watermark-logo.png.
    python3 scripts/make-logo-png.py resources/watermark-logo.png
"""
import struct
import sys
import zlib

W, H = 330, 50

# 5 x 7 block letters, one string per row, '#' set.
GLYPHS = {
    'A': [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    'C': [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    'N': ["#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"],
    'O': [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    'R': ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    'T': ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    'U': ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    'V': ["#   #", "#   #", "#   #", "#   #", " # # ", " # # ", "  #  "],
    ' ': ["     "] * 7,
}


def main(path):
    px = [[(0, 0, 0, 0)] * W for _ in range(H)]
    # badge: rounded rectangle, radius 12, dark blue at alpha 150, 1 px soft edge
    r = 12
    for y in range(H):
        for x in range(W):
            cx = min(max(x, r), W - 1 - r)
            cy = min(max(y, r), H - 1 - r)
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            cover = max(0.0, min(1.0, r + 0.5 - d))
            if cover > 0:
                px[y][x] = (20, 30, 60, int(150 * cover + 0.5))
    # record dot: red disc at (25, 25), radius 13, opaque with a soft edge
    for y in range(H):
        for x in range(50):
            d = ((x - 25) ** 2 + (y - 25) ** 2) ** 0.5
            cover = max(0.0, min(1.0, 13.5 - d))
            if cover > 0:
                br, bg, bb, ba = px[y][x]
                a = cover + (1 - cover) * ba / 255
                mix = lambda s, t: int((s * cover + t * (1 - cover) * ba / 255) / a + 0.5)
                px[y][x] = (mix(220, br), mix(30, bg), mix(40, bb), int(a * 255 + 0.5))
    # the name, white, scale 3 (15 x 21 per letter, 3 px apart), centred in the rest
    text = "ORVANTA CAPTURO"
    scale, step = 3, 18
    x0 = 50 + (W - 50 - (len(text) * step - 3)) // 2
    y0 = (H - 7 * scale) // 2
    for i, ch in enumerate(text):
        for gy, row in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(row):
                if bit != '#':
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        px[y0 + gy * scale + sy][x0 + i * step + gx * scale + sx] = (255, 255, 255, 255)
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in px)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1])

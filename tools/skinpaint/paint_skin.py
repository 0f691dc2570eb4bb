#!/usr/bin/env python3
"""Draws the skin bitmaps of the skinned controls into share/skin/.

Run from the repository root:  python3 tools/skinpaint/paint_skin.py
The pictures are ours, drawn here pixel by pixel, and written as 32-bit
Windows bitmaps (the same layout the window layer's BMP writer produces).

  combo_button_1..4.bmp  18 x 18  the combo box's arrow, per skin state:
                                  normal, focus, pressed, disabled
  checkbox_tick.bmp      10 x 10  the tick of a checked list row
  logo.gif               96 x 32  the maker's mark in the debugging report's page header
                                  (a GIF, as the report names it)
  Close_button_normal.bmp 32 x 32 the Cancel button of the mapping page's wait window:
                                  a round red button with a white cross
  defineFuncCode1.bmp    40 x 40  the move buttons (">>", "<<") of the custom-code page:
                                  a small blue rounded face
  defineFuncCode2.bmp   120 x 40  the command buttons of the custom-code page: a wide
                                  blue rounded face
  headerCheck.bmp        48 x 16  the custom-code list header's three 16 x 16 images on
                                  magenta (transparent): blank, an empty box, a ticked box
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "share", "skin")


def write_bmp(path, pixels):
    """pixels: rows top to bottom of (r, g, b)."""
    h = len(pixels)
    w = len(pixels[0])
    size_image = w * 4 * h
    header = struct.pack("<2sIHHI", b"BM", 54 + size_image, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, size_image, 0, 0, 0, 0)
    body = bytearray()
    for row in reversed(pixels):
        for r, g, b in row:
            body += bytes((b, g, r, 0))
    with open(path, "wb") as f:
        f.write(header + info + body)


def write_gif(path, pixels):
    """pixels: rows top to bottom of (r, g, b); at most 256 colours. The image
    data is LZW coded with 9-bit literal codes only, a clear code before the
    code table would need 10 bits, which every GIF reader decodes."""
    h = len(pixels)
    w = len(pixels[0])
    palette = []
    index = {}
    for row in pixels:
        for c in row:
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
    assert len(palette) <= 256
    palette += [(0, 0, 0)] * (256 - len(palette))
    clear, end = 256, 257
    codes = []
    run = 0
    for row in pixels:
        for c in row:
            if run == 0:
                codes.append(clear)
            codes.append(index[c])
            run = (run + 1) % 250
    codes.append(end)
    bits = 0
    nbits = 0
    data = bytearray()
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", w, h, 0xF7, 0, 0)
    for r, g, b in palette:
        out += bytes((r, g, b))
    out += struct.pack("<BHHHHB", 0x2C, 0, 0, w, h, 0)
    out.append(8)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3B"
    with open(path, "wb") as f:
        f.write(out)


def logo():
    """A rounded blue badge with a white ring and tail (the maker's "Q") and
    three rising bars beside it."""
    w, h = 96, 32
    white = (0xFF, 0xFF, 0xFF)
    top, bottom = (0x3B, 0x82, 0xE0), (0x1A, 0x4F, 0xA8)
    px = [[white] * w for _ in range(h)]
    radius = 6
    for y in range(h):
        fill = lerp(top, bottom, y / (h - 1))
        for x in range(w):
            cx = min(max(x, radius), w - 1 - radius)
            cy = min(max(y, radius), h - 1 - radius)
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                px[y][x] = fill
    # the ring and its tail
    ox, oy = 16, 16
    for y in range(h):
        for x in range(w):
            d2 = (x - ox) ** 2 + (y - oy) ** 2
            if 7.5 ** 2 <= d2 <= 11 ** 2:
                px[y][x] = white
    for t in range(8):
        for dx in (0, 1, 2):
            x, y = 21 + t + dx, 21 + t
            if 0 <= x < w and 0 <= y < h - 2:
                px[y][x] = white
    # three rising bars
    for i, bar in enumerate((8, 13, 18)):
        x0 = 40 + i * 14
        for y in range(26 - bar, 26):
            for x in range(x0, x0 + 9):
                px[y][x] = white
    return px


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def combo_arrow(top, bottom, frame, arrow):
    """A rounded-looking button face with a downward triangle."""
    n = 18
    px = [[lerp(top, bottom, y / (n - 1)) for _ in range(n)] for y in range(n)]
    for i in range(n):  # one-pixel frame
        px[0][i] = px[n - 1][i] = px[i][0] = px[i][n - 1] = frame
    for corner_y, corner_x in ((0, 0), (0, n - 1), (n - 1, 0), (n - 1, n - 1)):
        px[corner_y][corner_x] = lerp(frame, top, 0.5)
    # Triangle: 9 px wide at the top row 7, one px at row 11.
    for k in range(5):
        y = 7 + k
        for x in range(4 + k, 13 - k + 1 - 1):
            px[y][x] = arrow
    return px


def tick():
    n = 10
    white = (255, 255, 255)
    ink = (0x2C, 0x51, 0xB7)
    px = [[white] * n for _ in range(n)]
    # A check mark two pixels thick: down-right from (1, 4) to (3, 7), then up to (8, 1).
    points = [(1, 4), (2, 5), (3, 6), (4, 5), (5, 4), (6, 3), (7, 2), (8, 1)]
    for x, y in points:
        for dy in (0, 1):
            if 0 <= y + dy < n:
                px[y + dy][x] = ink
    return px


def close_button():
    """A round red button with a white cross, on white, edges blended."""
    n = 32
    white = (0xFF, 0xFF, 0xFF)
    top, bottom = (0xF0, 0x5A, 0x4A), (0xC0, 0x2A, 0x1E)
    px = [[white] * n for _ in range(n)]
    c = (n - 1) / 2
    radius = 14.5
    for y in range(n):
        fill = lerp(top, bottom, y / (n - 1))
        for x in range(n):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= radius - 0.5:
                px[y][x] = fill
            elif d <= radius + 0.5:
                px[y][x] = lerp(fill, white, d - (radius - 0.5))
    for t in range(-7, 8):
        for w in (-1, 0, 1):
            for x, y in ((c + t + w, c + t), (c + t + w, c - t)):
                xi, yi = int(round(x)), int(round(y))
                if 0 <= xi < n and 0 <= yi < n:
                    px[yi][xi] = white
    return px


def button_face(w, h):
    """A rounded face, light blue at the top to mid blue at the bottom, with a
    darker one-pixel rim; the corners outside the rounding are white."""
    white = (0xFF, 0xFF, 0xFF)
    top, bottom = (0xE6, 0xF0, 0xFC), (0x9C, 0xC1, 0xEE)
    rim = (0x2E, 0x73, 0xD4)
    radius = 6
    px = [[white] * w for _ in range(h)]
    for y in range(h):
        fill = lerp(top, bottom, y / (h - 1))
        for x in range(w):
            cx = min(max(x, radius), w - 1 - radius)
            cy = min(max(y, radius), h - 1 - radius)
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= radius - 1:
                px[y][x] = fill
            elif d <= radius:
                px[y][x] = rim
    return px


def header_check():
    """Three 16 x 16 images side by side on magenta: 0 blank, 1 an empty
    check box, 2 the box with a tick."""
    magenta = (0xFF, 0x00, 0xFF)
    frame = (0x57, 0x92, 0xD3)
    white = (0xFF, 0xFF, 0xFF)
    ink = (0x2C, 0x51, 0xB7)
    px = [[magenta] * 48 for _ in range(16)]
    for image in (1, 2):
        x0 = image * 16
        for y in range(2, 14):
            for x in range(2, 14):
                edge = y in (2, 13) or x in (2, 13)
                px[y][x0 + x] = frame if edge else white
        if image == 2:
            for x, y in [(4, 7), (5, 8), (6, 9), (7, 8), (8, 7), (9, 6), (10, 5), (11, 4)]:
                for dy in (0, 1):
                    px[y + dy][x0 + x] = ink
    return px


def main():
    os.makedirs(OUT, exist_ok=True)
    blue_frame = (0x2E, 0x73, 0xD4)
    states = [
        ((0xF4, 0xF8, 0xFD), (0xC9, 0xDD, 0xF5), blue_frame, (0x2C, 0x51, 0xB7)),  # normal
        ((0xE8, 0xF2, 0xFF), (0xA9, 0xCB, 0xF5), blue_frame, (0x1F, 0x4A, 0xB0)),  # focus
        ((0xA9, 0xC8, 0xEE), (0xD8, 0xE6, 0xF8), blue_frame, (0x14, 0x32, 0x80)),  # pressed
        ((0xF0, 0xF0, 0xF0), (0xDE, 0xDE, 0xDE), (0xC0, 0xC0, 0xC0), (0xA0, 0xA0, 0xA0)),  # disabled
    ]
    for i, colours in enumerate(states, start=1):
        write_bmp(os.path.join(OUT, "combo_button_%d.bmp" % i), combo_arrow(*colours))
    write_bmp(os.path.join(OUT, "checkbox_tick.bmp"), tick())
    write_gif(os.path.join(OUT, "logo.gif"), logo())
    write_bmp(os.path.join(OUT, "Close_button_normal.bmp"), close_button())
    write_bmp(os.path.join(OUT, "defineFuncCode1.bmp"), button_face(40, 40))
    write_bmp(os.path.join(OUT, "defineFuncCode2.bmp"), button_face(120, 40))
    write_bmp(os.path.join(OUT, "headerCheck.bmp"), header_check())


if __name__ == "__main__":
    main()

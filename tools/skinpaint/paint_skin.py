#!/usr/bin/env python3
"""Draws the skin bitmaps of the skinned controls into share/skin/.

Run from the repository root:  python3 tools/skinpaint/paint_skin.py
The pictures are ours, drawn here pixel by pixel, and written as 32-bit
Windows bitmaps (the same layout the window layer's BMP writer produces).

  combo_button_1..4.bmp  18 x 18  the combo box's arrow, per skin state:
                                  normal, focus, pressed, disabled
  checkbox_tick.bmp      10 x 10  the tick of a checked list row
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


if __name__ == "__main__":
    main()

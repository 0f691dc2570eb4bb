#!/usr/bin/env python3
"""Draws the lamp pictures of the flow pages into share/icon/.

Run from the repository root:  python3 tools/iconpaint/paint_lamps.py

  icon/on.bmp    a lit green lamp
  icon/on2.bmp   a lit amber lamp (the second "on" picture)
  icon/off.bmp   an unlit grey lamp

32 x 32, 24-bit Windows bitmaps; the corners are white.
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIZE = 32
LAMPS = {"on": (40, 200, 60), "on2": (240, 170, 20), "off": (150, 150, 150)}


def pixel(x, y, colour):
    cx = cy = (SIZE - 1) / 2
    r = math.hypot(x - cx, y - cy)
    if r > 14.5:
        return (255, 255, 255)
    if r > 12.5:
        return (60, 60, 60)  # the rim
    # a highlight towards the top left
    shine = max(0.0, 1.0 - math.hypot(x - 11, y - 10) / 9.0)
    return tuple(min(255, int(c + (255 - c) * shine * 0.8)) for c in colour)


def bmp(colour):
    row = bytearray()
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(SIZE):
            r, g, b = pixel(x, y, colour)
            row += bytes((b, g, r))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def main():
    folder = os.path.join(ROOT, "share", "icon")
    for name, colour in LAMPS.items():
        with open(os.path.join(folder, name + ".bmp"), "wb") as f:
            f.write(bmp(colour))


if __name__ == "__main__":
    main()

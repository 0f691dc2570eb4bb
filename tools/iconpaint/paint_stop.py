#!/usr/bin/env python3
"""Draws the monitor's stop-all button pictures into share/icon/470/.

Run from the repository root:  python3 tools/iconpaint/paint_stop.py

  allstop<n>.bmp          70 x 80  n = 1 normal, 2 hover, 3 pressed, 4 disabled,
                                   with the word 停止 (stop) under the sign
  allstop<n>_LanEng.bmp   the same with the word STOP under the sign

24-bit Windows bitmaps, drawn here pixel by pixel.
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "share", "icon", "470")
W, H = 70, 80

# 5 x 7 letters of the word on the English pictures.
LETTERS = {
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
}
# 14 x 14 pixel characters of the word on the Chinese pictures: 停 and 止.
HANZI = [
    ["..#......#....",
     ".#..##########",
     ".#............",
     "##...######...",
     "##...#....#...",
     ".#...######...",
     ".#..##########",
     ".#..#........#",
     ".#..#.######.#",
     ".#.......#....",
     ".#.......#....",
     ".#.......#....",
     ".#.....###....",
     ".#............"],
    ["......#.......",
     "......#.......",
     "......#.......",
     "......#####...",
     "......#.......",
     "..#...#.......",
     "..#...#.......",
     "..#...#.......",
     "..#...#.......",
     "..#...#.......",
     "..#...#.......",
     "..#...#.......",
     "##############",
     ".............."],
]
STATES = {
    1: {"sign": (200, 30, 30), "back": (255, 255, 255), "shift": 0},
    2: {"sign": (232, 52, 44), "back": (255, 246, 230), "shift": 0},
    3: {"sign": (160, 20, 20), "back": (236, 236, 240), "shift": 1},
    4: {"sign": (150, 150, 150), "back": (240, 240, 240), "shift": 0},
}


def octagon_contains(x, y, cx, cy, r):
    dx, dy = abs(x - cx), abs(y - cy)
    return dx <= r and dy <= r and dx + dy <= r * 1.414


def draw(state, english):
    s = STATES[state]
    px = [[s["back"] for _ in range(W)] for _ in range(H)]
    cx, cy = W / 2 + s["shift"], 28 + s["shift"]
    r = 24
    for y in range(H):
        for x in range(W):
            p = (x + 0.5, y + 0.5)
            if octagon_contains(p[0], p[1], cx, cy, r):
                inner = octagon_contains(p[0], p[1], cx, cy, r - 3)
                px[y][x] = s["sign"] if inner else (255, 255, 255)
    # A white bar across the sign: the stop mark.
    for y in range(int(cy) - 4, int(cy) + 4):
        for x in range(int(cx) - 14, int(cx) + 14):
            px[y][x] = (255, 255, 255)
    if not english:
        gap = 2
        width = len(HANZI) * 14 + (len(HANZI) - 1) * gap
        x0, y0 = (W - width) // 2 + s["shift"], 60 + s["shift"]
        for i, rows in enumerate(HANZI):
            for row, bits in enumerate(rows):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        px[y0 + row][x0 + i * (14 + gap) + col] = s["sign"]
    if english:
        word, scale = "STOP", 2
        width = len(word) * 6 * scale - scale
        x0, y0 = (W - width) // 2 + s["shift"], 60 + s["shift"]
        for i, ch in enumerate(word):
            for row, bits in enumerate(LETTERS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                px[y0 + row * scale + dy][x0 + (i * 6 + col) * scale + dx] = s["sign"]
    return px


def write_bmp(path, px):
    row_bytes = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        row = bytearray()
        for (r, g, b) in px[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for state in STATES:
        write_bmp(os.path.join(OUT, "allstop%d.bmp" % state), draw(state, False))
        write_bmp(os.path.join(OUT, "allstop%d_LanEng.bmp" % state), draw(state, True))


if __name__ == "__main__":
    main()

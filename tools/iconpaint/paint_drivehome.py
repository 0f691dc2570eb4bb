#!/usr/bin/env python3
"""Draws the pictures of the device home page into share/icon/470/.

Run from the repository root:  python3 tools/iconpaint/paint_drivehome.py

  pc.bmp                         62 x 39   the PC symbol at the top left
  inverter.bmp, inverter1.bmp    78 x 273  an inverter module online (normal, hover/pressed)
  inverter2.bmp                            the same offline (grey)
  reca.bmp, reca1.bmp, reca2.bmp 120 x 273 a rectifier module
  Call, Run (115 x 24), Stop, Reset_ (58 x 24), Reset (115 x 24), each with
  1 (hover, disabled) and 2 (pressed) variants: the command buttons

24-bit Windows bitmaps, drawn here pixel by pixel.
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "share", "icon", "470")

# 5 x 7 capitals for the button words.
LETTERS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
}


class Canvas:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0 + 1, c)
        self.rect(x0, y1 - 1, x1, y1, c)
        self.rect(x0, y0, x0 + 1, y1, c)
        self.rect(x1 - 1, y0, x1, y1, c)

    def word(self, text, x, y, c):
        for i, ch in enumerate(text):
            for row, bits in enumerate(LETTERS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + i * 6 + col, y + row, x + i * 6 + col + 1, y + row + 1, c)

    def save(self, name):
        row_bytes = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for (r, g, b) in self.px[y]:
                row += bytes((b, g, r))
            row += b"\0" * (row_bytes - len(row))
            data += row
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(header + info + data)


def pc():
    c = Canvas(62, 39, (255, 255, 255))
    c.rect(14, 2, 48, 26, (60, 70, 85))
    c.rect(16, 4, 46, 24, (120, 180, 230))
    c.rect(28, 26, 34, 31, (60, 70, 85))
    c.rect(20, 31, 42, 34, (60, 70, 85))
    c.save("pc.bmp")


def module(name, w, body, accent, look):
    # A cabinet module: body, a panel with a display and a fan grille.
    grey = look == 2
    body = (150, 150, 150) if grey else body
    accent = (110, 110, 110) if grey else accent
    edge = (235, 120, 20) if look == 1 else (40, 45, 55)
    c = Canvas(w, 273, (255, 255, 255))
    c.rect(2, 2, w - 2, 271, body)
    c.frame(2, 2, w - 2, 271, edge)
    c.rect(8, 14, w - 8, 44, (30, 35, 40))
    c.rect(12, 20, w - 12, 38, accent)
    for y in range(70, 250, 10):
        c.rect(10, y, w - 10, y + 4, (90, 95, 105) if not grey else (125, 125, 125))
    c.save(name)


def button(name, w, word, look):
    fills = {0: (226, 236, 248), 1: (200, 222, 246), 2: (160, 196, 236)}
    c = Canvas(w, 24, fills[look])
    c.frame(0, 0, w, 24, (82, 125, 180))
    c.word(word, (w - len(word) * 6) // 2, 8, (30, 60, 110))
    c.save(name)


def main():
    os.makedirs(OUT, exist_ok=True)
    pc()
    for look, suffix in ((0, ""), (1, "1"), (2, "2")):
        module("inverter%s.bmp" % suffix, 78, (70, 120, 190), (120, 220, 120), look)
        module("reca%s.bmp" % suffix, 120, (95, 110, 130), (240, 200, 80), look)
        button("Call%s.bmp" % suffix, 115, "CALL", look)
        button("Run%s.bmp" % suffix, 115, "RUN", look)
        button("Stop%s.bmp" % suffix, 58, "STOP", look)
        button("Reset_%s.bmp" % suffix, 58, "RESET", look)
        button("Reset%s.bmp" % suffix, 115, "RESET", look)


if __name__ == "__main__":
    main()

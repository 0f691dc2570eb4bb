#!/usr/bin/env python3
"""Draws the pictures of the commissioning wizard into share/.

Run from the repository root:  python3 tools/iconpaint/paint_trialrun.py

  FastDebugPic/SF_<name>.bmp       the wizard's explanatory pictures for
  FastDebugPic/SF_<name>_ENG.bmp   language 0 (labels by code and signal name)
                                   and language 1 (labels in English words):
      S2_SPE, S2_POS, S2_TOR   the three control modes (380 x 300)
      POS2, POS3, POS5         position command source, pulse input, multi-position
      SPE1, H0202, AI_1, AI_2  speed command source, rotation direction, analog inputs
      SPE6, TOR1, TOR4, TOR5   speed limits, torque command source, torque and speed limits
                               (220 x 170 each)
      S6_Sub2                  the braking resistor (240 x 48)
  skin/FdBtnNext.bmp             the arrow between two steps of the wizard's step bar (40 x 18)
  icon/off_24.bmp, on2_24.bmp    a terminal's lamp, off and lit (24 x 20)
  icon/AI.bmp, AO.bmp            the analog input and output signs (24 x 20)

Block diagrams drawn pixel by pixel with a 5 x 7 font of our own; 24-bit
Windows bitmaps on white.
"""
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WHITE = (255, 255, 255)
INK = (60, 64, 72)
BLUE = (52, 101, 164)
GREEN = (46, 139, 87)
ORANGE = (204, 121, 32)
PALE = (226, 234, 243)
GREY = (150, 150, 150)

GLYPHS = {
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01111 10000 10000 10000 10000 10000 01111", "D": "11110 10001 10001 10001 10001 10001 11110",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01111 10000 10000 10011 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 11001 10101 10011 10001 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 01010 00100 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "-": "00000 00000 00000 11111 00000 00000 00000", "+": "00000 00100 00100 11111 00100 00100 00000",
    "/": "00001 00010 00010 00100 01000 01000 10000", ".": "00000 00000 00000 00000 00000 01100 01100",
    ":": "00000 01100 01100 00000 01100 01100 00000", " ": "00000 00000 00000 00000 00000 00000 00000",
}


class Picture:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[WHITE] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = c

    def frame(self, x0, y0, x1, y1, c, t=2):
        self.rect(x0, y0, x1, y0 + t, c)
        self.rect(x0, y1 - t, x1, y1, c)
        self.rect(x0, y0, x0 + t, y1, c)
        self.rect(x1 - t, y0, x1, y1, c)

    def text(self, x, y, s, c=INK, scale=1):
        for ch in s.upper():
            rows = GLYPHS.get(ch, GLYPHS[" "]).split()
            for r, bits in enumerate(rows):
                for k, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, c)
            x += 6 * scale

    @staticmethod
    def text_width(s, scale=1):
        return len(s) * 6 * scale - scale

    def box(self, x0, y0, x1, y1, label, fill=PALE, edge=BLUE):
        self.rect(x0, y0, x1, y1, fill)
        self.frame(x0, y0, x1, y1, edge)
        lines = label.split("\n")
        total = len(lines) * 9 - 2
        for i, line in enumerate(lines):
            self.text((x0 + x1 - self.text_width(line)) // 2, (y0 + y1 - total) // 2 + 9 * i, line)

    def arrow(self, x0, y0, x1, y1, c=INK):
        """A horizontal or vertical arrow with its head at (x1, y1)."""
        if y0 == y1:
            lo, hi = sorted((x0, x1))
            self.rect(lo, y0 - 1, hi, y0 + 1, c)
            d = 1 if x1 > x0 else -1
            for i in range(6):
                self.rect(x1 - d * i - (1 if d > 0 else 0), y1 - i, x1 - d * i + (0 if d > 0 else 1), y1 + i + 1, c)
        else:
            lo, hi = sorted((y0, y1))
            self.rect(x0 - 1, lo, x0 + 1, hi, c)
            d = 1 if y1 > y0 else -1
            for i in range(6):
                self.rect(x1 - i, y1 - d * i - (1 if d > 0 else 0), x1 + i + 1, y1 - d * i + (0 if d > 0 else 1), c)

    def motor(self, cx, cy, r=16):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    self.put(x, y, GREEN if d >= (r - 3) ** 2 else WHITE)
        self.text(cx - 2, cy - 3, "M", GREEN)


def write_bmp(path, pic):
    row = (pic.w * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(pic.h)):
        line = bytearray()
        for r, g, b in pic.px[y]:
            line += bytes((b, g, r))
        body += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, pic.w, pic.h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def chain(pic, y, labels, x0=8, gap=14, width=None):
    """Boxes left to right joined by arrows; returns their right edge."""
    n = len(labels)
    width = width or (pic.w - 2 * x0 - gap * (n - 1)) // n
    x = x0
    for i, label in enumerate(labels):
        pic.box(x, y, x + width, y + 34, label)
        if i + 1 < n:
            pic.arrow(x + width, y + 17, x + width + gap - 1, y + 17)
        x += width + gap
    return x - gap


# Each picture: (name, size, draw(pic, english)).
def mode_picture(kind):
    def draw(pic, eng):
        titles = {"SPE": ("SPEED MODE", "H02-00 = 0"), "POS": ("POSITION MODE", "H02-00 = 1"),
                  "TOR": ("TORQUE MODE", "H02-00 = 2")}
        pic.text(12, 12, titles[kind][0] if eng else titles[kind][1], BLUE, 2)
        source = {"SPE": "SPEED\nCOMMAND" if eng else "H06\nAI1/AI2", "POS": "PULSES" if eng else "H05\nPULSE",
                  "TOR": "TORQUE\nCOMMAND" if eng else "H07\nAI1/AI2"}[kind]
        loops = {"SPE": ["SPEED\nLOOP" if eng else "ASR"], "POS": ["POSITION\nLOOP" if eng else "APR",
                                                                     "SPEED\nLOOP" if eng else "ASR"],
                 "TOR": []}[kind]
        labels = [source] + loops + ["CURRENT\nLOOP" if eng else "ACR"]
        right = chain(pic, 120, labels, x0=10, width=(pic.w - 90 - 14 * (len(labels) - 1)) // len(labels))
        pic.arrow(right, 137, right + 20, 137)
        pic.motor(right + 40, 137)
        pic.rect(20, 200, pic.w - 20, 202, GREY)
        pic.text(20, 214, "ENCODER FEEDBACK" if eng else "PG", GREY)
        pic.arrow(right + 40, 156, right + 40, 198, GREY)
    return draw


def source_picture(a, b, sel):
    def draw(pic, eng):
        pic.box(8, 20, 90, 50, a)
        pic.box(8, 100, 90, 130, b)
        pic.box(120, 58, 200, 92, sel)
        pic.arrow(90, 35, 118, 35)
        pic.arrow(118, 35, 118, 56)
        pic.arrow(90, 115, 118, 115)
        pic.arrow(118, 115, 118, 94)
        pic.text(8, 150, "CHOOSE THE SOURCES" if eng else "A / B", BLUE)
    return draw


def limits_picture(title_eng, title_code, labels):
    def draw(pic, eng):
        pic.text(8, 8, title_eng if eng else title_code, BLUE)
        base, top = 140, 30
        pic.rect(20, base, 210, base + 2, INK)
        pic.rect(20, 20, 22, base, INK)
        for i, label in enumerate(labels):
            y = top + 28 * i
            pic.rect(24, y, 200, y + 2, ORANGE if i % 2 else GREEN)
            pic.text(120, y + 5, label)
    return draw


def analog_picture(n):
    def draw(pic, eng):
        pic.text(8, 8, f"ANALOG INPUT {n}" if eng else f"AI{n}", BLUE)
        pic.rect(110, 20, 112, 160, INK)
        pic.rect(20, 90, 205, 92, INK)
        for i in range(36):
            x = 40 + i * 4
            y = 150 - int(i * 3.4)
            pic.rect(x, y, x + 3, y + 3, GREEN)
        pic.text(20, 160, "-10V" if eng else "-10", INK)
        pic.text(180, 160, "+10V" if eng else "+10", INK)
        pic.text(116, 24, "SPEED" if eng else f"H03-8{n - 1}", INK)
    return draw


def pulse_picture(pic, eng):
    pic.text(8, 8, "PULSE INPUT" if eng else "H05-15", BLUE)
    for row, y in enumerate((40, 90)):
        for i in range(8):
            x = 20 + i * 22
            pic.rect(x, y, x + 11, y + 2, INK)
            pic.rect(x + 10, y - 20, x + 12, y, INK)
            pic.rect(x + 10, y - 20, x + 22, y - 18, INK)
            pic.rect(x + 21, y - 20, x + 23, y, INK)
        pic.text(196, y - 14, "A" if row == 0 else "B")
    pic.box(20, 120, 200, 154, "GEAR RATIO\nH05-07/H05-09" if eng else "H05-07 H05-09\nH05-11 H05-13")


def multi_position_picture(pic, eng):
    pic.text(8, 8, "MULTI-POSITION" if eng else "H11", BLUE)
    pic.rect(20, 140, 210, 142, INK)
    x = 20
    for i, (w, h) in enumerate(((40, 60), (30, 90), (50, 40))):
        pic.rect(x, 140 - h, x + w, 140, GREEN if i % 2 else BLUE)
        pic.text(x + 4, 144 + 4, str(i + 1))
        x += w + 14
    pic.text(150, 40, "SEGMENTS" if eng else "1-16")


def direction_picture(pic, eng):
    pic.text(8, 8, "ROTATION DIRECTION" if eng else "H02-02", BLUE)
    pic.motor(60, 90, 28)
    pic.motor(160, 90, 28)
    pic.arrow(40, 40, 80, 40)
    pic.arrow(180, 40, 140, 40)
    pic.text(30, 140, "CCW" if eng else "0")
    pic.text(140, 140, "CW" if eng else "1")


def brake_picture(pic, eng):
    pic.box(4, 6, 70, 42, "DRIVE" if eng else "H02")
    pic.arrow(70, 24, 100, 24)
    pic.box(100, 6, 236, 42, "BRAKING RESISTOR" if eng else "H02-25 H02-26")


PICTURES = [
    ("S2_SPE", (380, 300), mode_picture("SPE")),
    ("S2_POS", (380, 300), mode_picture("POS")),
    ("S2_TOR", (380, 300), mode_picture("TOR")),
    ("POS2", (220, 170), source_picture("PULSES", "STEPS", "H05-00")),
    ("POS3", (220, 170), pulse_picture),
    ("POS5", (220, 170), multi_position_picture),
    ("SPE1", (220, 170), source_picture("SOURCE A", "SOURCE B", "H06-02")),
    ("H0202", (220, 170), direction_picture),
    ("AI_1", (220, 170), analog_picture(1)),
    ("AI_2", (220, 170), analog_picture(2)),
    ("SPE6", (220, 170), limits_picture("SPEED LIMITS", "H06-07 H06-19", ["MAX", "ZERO", "REACHED", "COINCIDE"])),
    ("TOR1", (220, 170), source_picture("SOURCE A", "SOURCE B", "H07-02")),
    ("TOR4", (220, 170), limits_picture("TORQUE LIMITS", "H07-07 H07-12", ["+ LIMIT", "- LIMIT", "EXT +", "EXT -"])),
    ("TOR5", (220, 170), limits_picture("SPEED LIMITS", "H07-17 H07-20", ["FWD", "REV"])),
    ("S6_Sub2", (240, 48), brake_picture),
]


def step_arrow():
    pic = Picture(40, 18)
    pic.arrow(20, 1, 20, 16, BLUE)
    return pic


def lamp(colour):
    pic = Picture(24, 20)
    for y in range(20):
        for x in range(24):
            d = (x - 11.5) ** 2 + (y - 9.5) ** 2
            if d <= 81:
                pic.put(x, y, INK if d > 56 else colour)
    return pic


def sign(label):
    pic = Picture(24, 20)
    pic.frame(0, 0, 24, 20, BLUE)
    pic.text(12 - Picture.text_width(label) // 2, 6, label, BLUE)
    return pic


def main():
    folder = os.path.join(ROOT, "share", "FastDebugPic")
    os.makedirs(folder, exist_ok=True)
    for name, (w, h), draw in PICTURES:
        for eng in (False, True):
            pic = Picture(w, h)
            draw(pic, eng)
            write_bmp(os.path.join(folder, "SF_" + name + ("_ENG" if eng else "") + ".bmp"), pic)
    write_bmp(os.path.join(ROOT, "share", "skin", "FdBtnNext.bmp"), step_arrow())
    icons = os.path.join(ROOT, "share", "icon")
    write_bmp(os.path.join(icons, "off_24.bmp"), lamp(GREY))
    write_bmp(os.path.join(icons, "on2_24.bmp"), lamp((240, 170, 20)))
    write_bmp(os.path.join(icons, "AI.bmp"), sign("AI"))
    write_bmp(os.path.join(icons, "AO.bmp"), sign("AO"))


if __name__ == "__main__":
    main()

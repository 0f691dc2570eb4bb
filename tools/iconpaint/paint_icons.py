#!/usr/bin/env python3
"""Draws the pictures of the sample catalogues into share/device/.

Run from the repository root:  python3 tools/iconpaint/paint_icons.py
The pictures are ours, drawn here pixel by pixel:

  device/EquipIntroduction/<name>.bmp   64 x 48  product lines, series and models
  device/IndustryApp/<name>.bmp         64 x 48  industries and product lines
  <node folder>/iconFunc/pageIcon/      a node's function entries and its own root entry:
      <icon>T.bmp 16 x 16 (tool bar), <icon>L.bmp 32 x 32, <icon>S.ico 16 x 16

Bitmaps are 24-bit Windows bitmaps, icons 32-bit with an alpha channel.
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEVICE = os.path.join(ROOT, "share", "device")

# The icons each node's function tree names (function-information files).
NODE_ICONS = {
    "Elehydraulic_ProductLine/QS7": ["Param", "Scope", "Tune", "Jog", "Gain", "Info", "Help", "Home", "Cam", "Fault", "Wizard", "Saw", "Shear"],
    "Inv_ProductLine/TQ170": ["Param", "Scope", "Fault", "Home"],
    "Inv_ProductLine/TQ210Plus": ["Param", "Scope", "Fault", "Home"],
    "Inv_ProductLine/TQ210": ["Param", "Scope", "Fault", "Home"],
    "VivuZazudu_DEZir/BM-Rack": ["Module", "Mapping", "Home"],
    "Inv_ProductLine/TQ470": ["Module", "Mapping", "Home"],
    "VivuZazudu_DEZir/Module/IOModule/BM-IO16": ["Param", "Info"],
    "VivuZazudu_DEZir/Module/Rectifier/KQ-R100": ["Param"],
    "VivuZazudu_DEZir/Module/Inverter/KQ-I200": ["Param"],
    "VivuZazudu_DEZir/Module/Inverter/KQ-I400": ["Param"],
    "IndustryApp/Inv_ProductLine/Line470": ["Overview", "Scope"],
}
EQUIP_PICTURES = {"Servo": "servo", "QS7": "servo", "TQ170": "inverter", "BusModule": "rack", "IOModule": "module"}
INDUSTRY_PICTURES = {"Inv_ProductLine": "line", "Line470": "line"}

COLOURS = {
    "Param": (52, 101, 164), "Scope": (46, 139, 87), "Tune": (204, 121, 32), "Jog": (204, 121, 32),
    "Gain": (204, 121, 32), "Wizard": (52, 101, 164), "Info": (52, 101, 164), "Help": (117, 80, 123), "Fault": (190, 40, 40),
    "Cam": (46, 139, 87), "Saw": (46, 139, 87), "Shear": (46, 139, 87), "Module": (90, 90, 90), "Home": (46, 110, 140), "Mapping": (46, 110, 140), "Overview": (46, 110, 140), "DeviceIcon": (70, 80, 95),
}
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.px = [[fill for _ in range(w)] for _ in range(h)]  # None: transparent

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=2.0):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c)

    def triangle(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts
        for y in range(self.h):
            for x in range(self.w):
                px, py = x + 0.5, y + 0.5
                d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
                d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
                d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
                neg = d1 < 0 or d2 < 0 or d3 < 0
                pos = d1 > 0 or d2 > 0 or d3 > 0
                if not (neg and pos):
                    self.put(x, y, c)

    def half(self):
        """A box-filtered copy at half the size (transparent where most of the four are)."""
        out = Canvas(self.w // 2, self.h // 2)
        for y in range(out.h):
            for x in range(out.w):
                four = [self.px[2 * y + j][2 * x + i] for j in (0, 1) for i in (0, 1)]
                solid = [p for p in four if p is not None]
                if len(solid) >= 2:
                    out.px[y][x] = tuple(sum(p[k] for p in solid) // len(solid) for k in range(3))
        return out


def glyph(c, name):
    """The white sign of an icon on a 32 x 32 face."""
    if name == "Param":
        for y in (10, 16, 22):
            c.rect(8, y - 1, 24, y + 2, WHITE)
    elif name == "Scope":
        pts = [(6 + i, 16 - 7 * math.sin(i / 20 * 2 * math.pi)) for i in range(21)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0, y0, x1, y1, WHITE)
    elif name == "Tune":
        c.disc(16, 16, 9, WHITE)
        c.disc(16, 16, 6, COLOURS["Tune"])
        c.line(16, 16, 21, 11, WHITE, 3)
    elif name == "Jog":
        c.rect(7, 14, 18, 19, WHITE)
        c.triangle([(17, 9), (26, 16.5), (17, 24)], WHITE)
    elif name == "Gain":
        for i, h in enumerate((6, 11, 16)):
            c.rect(7 + 7 * i, 25 - h, 12 + 7 * i, 25, WHITE)
    elif name == "Info":
        c.disc(16, 9, 2.5, WHITE)
        c.rect(14, 13, 19, 25, WHITE)
    elif name == "Help":
        c.disc(16, 13, 6, WHITE)
        c.disc(16, 13, 3, COLOURS["Help"])
        c.rect(10, 13, 16, 17, COLOURS["Help"])
        c.rect(15, 17, 18, 21, WHITE)
        c.disc(16.5, 24.5, 1.8, WHITE)
    elif name == "Fault":
        c.triangle([(16, 6), (27, 26), (5, 26)], WHITE)
        c.rect(15, 12, 18, 20, COLOURS["Fault"])
        c.rect(15, 22, 18, 24, COLOURS["Fault"])
    elif name == "Module":
        for i in range(3):
            c.rect(7 + 6 * i, 8, 11 + 6 * i, 24, WHITE)
    elif name == "Mapping":
        c.rect(6, 8, 14, 14, WHITE)
        c.rect(18, 18, 26, 24, WHITE)
        c.line(10, 14, 22, 18, WHITE)
    elif name == "Overview":
        for i in range(3):
            c.rect(5 + 8 * i, 12, 11 + 8 * i, 20, WHITE)
        c.rect(5, 23, 27, 25, WHITE)
    elif name == "Home":
        c.triangle([(16, 5), (27, 15), (5, 15)], WHITE)
        c.rect(8, 15, 24, 26, WHITE)
        c.rect(14, 18, 18, 26, COLOURS["Home"])
    elif name == "Wizard":  # the commissioning wizard: steps climbing to a tick
        for i in range(3):
            c.rect(5 + 7 * i, 22 - 5 * i, 12 + 7 * i, 26, WHITE)
        c.line(19, 8, 22, 11, WHITE, 2.5)
        c.line(22, 11, 27, 5, WHITE, 2.5)
    elif name == "Cam":
        pts = [(6 + i, 24 - 16 * (10 * (i / 20) ** 3 - 15 * (i / 20) ** 4 + 6 * (i / 20) ** 5)) for i in range(21)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0, y0, x1, y1, WHITE)
        c.disc(6, 24, 2.5, WHITE)
        c.disc(26, 8, 2.5, WHITE)
    elif name == "Saw":  # the flying saw: a blade on a carriage over the strip
        c.rect(5, 24, 27, 26, WHITE)
        c.rect(9, 7, 23, 11, WHITE)
        c.disc(16, 16, 6, WHITE)
        c.disc(16, 16, 2, COLOURS["Saw"])
    elif name == "Shear":  # the rotary shear: a drum with two knives over the strip
        c.rect(5, 25, 27, 27, WHITE)
        c.disc(16, 13, 7, WHITE)
        c.disc(16, 13, 4, COLOURS["Shear"])
        c.rect(15, 2, 18, 6, WHITE)
        c.rect(15, 20, 18, 24, WHITE)
    elif name == "DeviceIcon":
        c.rect(9, 6, 23, 26, WHITE)
        c.rect(11, 9, 21, 14, COLOURS["DeviceIcon"])
        c.disc(16, 20, 2.5, COLOURS["DeviceIcon"])


def icon_face(name):
    c = Canvas(32, 32)
    colour = COLOURS[name]
    c.rect(3, 2, 29, 30, colour)
    c.rect(2, 3, 30, 29, colour)
    glyph(c, name)
    return c


def picture(kind):
    """A 64 x 48 picture of a catalogue entry on a light background."""
    c = Canvas(64, 48, (236, 240, 244))
    body, front = (96, 104, 116), (52, 101, 164)
    if kind == "servo":
        c.rect(22, 6, 42, 44, body)
        c.rect(25, 9, 39, 17, front)
        c.disc(32, 30, 4, WHITE)
    elif kind == "inverter":
        c.rect(16, 4, 48, 44, body)
        c.rect(20, 8, 44, 18, (46, 139, 87))
        for i in range(3):
            c.disc(24 + 8 * i, 30, 2.5, WHITE)
    elif kind == "rack":
        c.rect(6, 12, 58, 40, body)
        for i in range(5):
            c.rect(9 + 10 * i, 15, 16 + 10 * i, 37, (204, 121, 32) if i == 0 else front)
    elif kind == "module":
        c.rect(24, 8, 40, 42, front)
        for i in range(4):
            c.disc(32, 14 + 7 * i, 2, WHITE)
    elif kind == "line":
        c.rect(4, 34, 60, 38, body)
        for i in range(3):
            c.rect(8 + 18 * i, 12, 20 + 18 * i, 32, front if i else (46, 139, 87))
    return c


def write_bmp(path, canvas, background=WHITE):
    w, h = canvas.w, canvas.h
    row = (w * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(h)):
        line = bytearray()
        for x in range(w):
            r, g, b = canvas.px[y][x] or background
            line += bytes((b, g, r))
        body += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def write_ico(path, canvas):
    w, h = canvas.w, canvas.h
    xor = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            p = canvas.px[y][x]
            xor += bytes((p[2], p[1], p[0], 255)) if p else b"\0\0\0\0"
    mask_row = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(h)):
        bits = bytearray(mask_row)
        for x in range(w):
            if canvas.px[y][x] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 22)
    with open(path, "wb") as f:
        f.write(head + image)


def main():
    for node, icons in NODE_ICONS.items():
        folder = os.path.join(DEVICE, node, "iconFunc", "pageIcon")
        os.makedirs(folder, exist_ok=True)
        for name in icons + ["DeviceIcon"]:
            face = icon_face(name)
            small = face.half()
            write_bmp(os.path.join(folder, name + "L.bmp"), face)
            write_bmp(os.path.join(folder, name + "T.bmp"), small)
            write_ico(os.path.join(folder, name + "S.ico"), small)
    for folder, pictures in (("EquipIntroduction", EQUIP_PICTURES), ("IndustryApp", INDUSTRY_PICTURES)):
        for name, kind in pictures.items():
            write_bmp(os.path.join(DEVICE, folder, name + ".bmp"), picture(kind))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the tool-button pictures of the servo oscilloscope into share/icon/.

Run from the repository root:  python3 tools/iconpaint/paint_scope.py

Each picture comes as a pair: osc_<name>.bmp (normal: a dark sign on the
button's own face) and osc_<name>_sel.bmp (selected, pressed or disabled: a
white sign on a blue tile).

  24 x 24  the tool strip above the graph: load, save, capture, zoom, move,
           tip, point, mark, cursor, cmp, discmp, fcode, set, ff
  40 x 20  the channel rows' automatic-range button: auto
  20 x 20  the channel rows' shift buttons: up, down

24-bit Windows bitmaps. The buttons draw them centred and leave out the
pixels of the key colour (204, 43, 30), so the face of the button shows
through there.
"""
import math
import os

from paint_icons import Canvas, write_bmp

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON = os.path.join(ROOT, "share", "icon")

KEY = (204, 43, 30)  # left out when the button draws the picture
INK = (40, 52, 70)
ACCENT = (30, 110, 200)
TILE = (52, 120, 200)
WHITE = (255, 255, 255)

# Tiny capitals for the auto button, 3 x 5 cells.
FONT = {
    "A": ["010", "101", "111", "101", "101"],
    "U": ["101", "101", "101", "101", "111"],
    "T": ["111", "010", "010", "010", "010"],
    "O": ["111", "101", "101", "101", "111"],
}


def text(c, x, y, word, ink, cell=2):
    for ch in word:
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    c.rect(x + col * cell, y + row * cell, x + (col + 1) * cell, y + (row + 1) * cell, ink)
        x += 4 * cell


def frame(c, x0, y0, x1, y1, ink, width=1):
    c.rect(x0, y0, x1, y0 + width, ink)
    c.rect(x0, y1 - width, x1, y1, ink)
    c.rect(x0, y0, x0 + width, y1, ink)
    c.rect(x1 - width, y0, x1, y1, ink)


def wave(c, x0, x1, mid, amp, ink, phase=0.0, width=1.6):
    pts = [(x, mid - amp * math.sin((x - x0) / (x1 - x0) * 2 * math.pi + phase)) for x in range(x0, x1 + 1)]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        c.line(ax, ay, bx, by, ink, width)


def arrow(c, x0, y0, x1, y1, ink, head=3.5):
    c.line(x0, y0, x1, y1, ink, 1.6)
    angle = math.atan2(y1 - y0, x1 - x0)
    for side in (-1, 1):
        a = angle + math.pi + side * 0.6
        c.line(x1, y1, x1 + head * math.cos(a), y1 + head * math.sin(a), ink, 1.6)


def sign(c, name, ink, back):
    """The sign of a picture, drawn in `ink` over `back` (the tile or the key)."""
    if name == "load":  # an open folder
        c.rect(3, 7, 10, 9, ink)
        frame(c, 3, 8, 19, 19, ink, 2)
        c.triangle([(6, 12), (22, 12), (18, 19)], ink)
        c.triangle([(6, 12), (3, 19), (18, 19)], ink)
    elif name == "save":  # a diskette
        frame(c, 4, 4, 20, 20, ink, 2)
        c.rect(7, 4, 16, 10, ink)
        c.rect(13, 5, 15, 9, back)
        c.rect(7, 13, 17, 20, ink)
    elif name == "capture":  # a camera
        c.rect(3, 8, 21, 19, ink)
        c.rect(8, 5, 15, 8, ink)
        c.disc(12, 13.5, 4, back)
        c.disc(12, 13.5, 2.2, ink)
    elif name == "zoom":  # a magnifier with a plus
        c.disc(10, 10, 6.5, ink)
        c.disc(10, 10, 4.5, back)
        c.rect(8, 9, 13, 11, ink)
        c.rect(9, 7, 11, 13, ink)
        c.line(15, 15, 20, 20, ink, 3)
    elif name == "move":  # four arrows
        for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0)):
            arrow(c, 12 + dx * 2, 12 + dy * 2, 12 + dx * 9, 12 + dy * 9, ink)
    elif name == "tip":  # a speech bubble with a value
        c.rect(3, 4, 21, 15, ink)
        c.triangle([(7, 14), (12, 14), (6, 20)], ink)
        c.rect(6, 7, 18, 9, back)
        c.rect(6, 11, 14, 12, back)
    elif name == "point":  # a line through its sample points
        pts = [(4, 17), (9, 9), (14, 14), (20, 6)]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            c.line(ax, ay, bx, by, ink, 1.2)
        for x, y in pts:
            c.rect(x - 2, y - 2, x + 2, y + 2, ink)
    elif name == "mark":  # a flag on a wave
        wave(c, 2, 22, 17, 3, ink)
        c.rect(12, 3, 14, 15, ink)
        c.triangle([(14, 3), (21, 6), (14, 9)], ink)
    elif name == "cursor":  # two measuring lines over a wave
        wave(c, 2, 22, 12, 6, ink, 0.0, 1.2)
        for x in (7, 16):
            for y in range(2, 22, 3):
                c.rect(x, y, x + 2, y + 2, ink)
    elif name == "cmp":  # two waves, one over the other
        wave(c, 2, 22, 10, 5, ink)
        wave(c, 2, 22, 14, 5, ACCENT if back == KEY else WHITE, 0.9)
    elif name == "discmp":  # a wave struck out
        wave(c, 2, 22, 12, 5, ink)
        c.line(5, 5, 19, 19, (200, 40, 40) if back == KEY else WHITE, 2.4)
    elif name == "fcode":  # a parameter list
        for i, y in enumerate((5, 10, 15)):
            c.rect(4, y, 7, y + 3, ink)
            c.rect(9, y, 20, y + 3, ink)
        c.rect(4, 20, 20, 21, ink)
    elif name == "set":  # a gear
        for k in range(8):
            a = k * math.pi / 4
            c.line(12 + 5 * math.cos(a), 12 + 5 * math.sin(a), 12 + 9 * math.cos(a), 12 + 9 * math.sin(a), ink, 3.2)
        c.disc(12, 12, 6.5, ink)
        c.disc(12, 12, 2.8, back)
    elif name == "ff":  # a spectrum
        for i, h in enumerate((14, 9, 16, 6, 10, 4)):
            c.rect(3 + 3 * i, 20 - h, 5 + 3 * i, 20, ink)
        c.rect(2, 20, 22, 21, ink)
    elif name == "auto":  # the word, with the range bracket
        text(c, 8, 5, "AUTO", ink)
    elif name == "up":
        c.triangle([(10, 4), (17, 14), (3, 14)], ink)
    elif name == "down":
        c.triangle([(3, 6), (17, 6), (10, 16)], ink)


SIZES = {"auto": (40, 20), "up": (20, 20), "down": (20, 20)}
NAMES = ["load", "save", "capture", "zoom", "move", "tip", "point", "mark", "cursor",
         "auto", "up", "down", "cmp", "discmp", "fcode", "set", "ff"]


def picture(name, selected):
    w, h = SIZES.get(name, (24, 24))
    c = Canvas(w, h, KEY)
    if selected:
        c.rect(1, 1, w - 1, h - 1, TILE)
        sign(c, name, WHITE, TILE)
    else:
        sign(c, name, INK, KEY)
    return c


def main():
    os.makedirs(ICON, exist_ok=True)
    for name in NAMES:
        write_bmp(os.path.join(ICON, "osc_%s.bmp" % name), picture(name, False))
        write_bmp(os.path.join(ICON, "osc_%s_sel.bmp" % name), picture(name, True))


if __name__ == "__main__":
    main()

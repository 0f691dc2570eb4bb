#!/usr/bin/env python3
"""Draws the crank-and-rod picture of the crank cam calculator:
share/icon/kinemap_crank.bmp (280 x 180, 24-bit). Run from the repository
root:  python3 tools/iconpaint/paint_crank.py

The crank (radius r) turns about its centre, the rod (length L) joins the
crank pin to the slider, whose line of travel lies the centre height h
above the crank centre; the dimension lines mark L, r and h.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from paint_icons import Canvas, ROOT, write_bmp  # noqa: E402

W, H = 280, 180
STEEL = (70, 80, 95)
BLUE = (52, 101, 164)
ORANGE = (204, 121, 32)
GREY = (160, 160, 160)
GUIDE = (120, 120, 120)


def main():
    c = Canvas(W, H, (255, 255, 255))
    cx, cy, r = 70, 120, 34          # crank centre and radius
    guide_y = cy - 40                # the slider's line: centre height 40 px above the centre
    theta = math.radians(125)
    px, py = cx + r * math.cos(theta), cy - r * math.sin(theta)
    L = 150
    sx = px + math.sqrt(L * L - (guide_y - py) ** 2)
    # slider guide and block
    c.rect(20, guide_y + 12, W - 10, guide_y + 14, GUIDE)
    c.rect(int(sx) - 16, guide_y - 12, int(sx) + 16, guide_y + 12, STEEL)
    # crank circle, arm and centre
    for a in range(0, 360, 2):
        t = math.radians(a)
        c.disc(cx + r * math.cos(t), cy + r * math.sin(t), 0.8, GREY)
    c.line(cx, cy, px, py, ORANGE, 5)
    c.disc(cx, cy, 6, STEEL)
    c.disc(px, py, 4, STEEL)
    # rod
    c.line(px, py, sx, guide_y, BLUE, 4)
    c.disc(sx, guide_y, 4, (255, 255, 255))
    # centre height h: a dimension line left of the crank
    c.line(22, guide_y, 22, cy, GUIDE, 1.2)
    c.line(16, guide_y, 28, guide_y, GUIDE, 1.2)
    c.line(16, cy, 28, cy, GUIDE, 1.2)
    # rod length L: above the rod, parallel to it
    dx, dy = sx - px, guide_y - py
    n = math.hypot(dx, dy)
    ox, oy = -dy / n * 14, dx / n * 14
    c.line(px - ox, py - oy, sx - ox, guide_y - oy, GUIDE, 1.2)
    # stroke arrows under the guide
    c.line(sx - 40, guide_y + 26, sx + 40, guide_y + 26, GUIDE, 1.2)
    c.triangle([(sx + 46, guide_y + 26), (sx + 38, guide_y + 22), (sx + 38, guide_y + 30)], GUIDE)
    c.triangle([(sx - 46, guide_y + 26), (sx - 38, guide_y + 22), (sx - 38, guide_y + 30)], GUIDE)
    write_bmp(os.path.join(ROOT, "share", "icon", "kinemap_crank.bmp"), c)


if __name__ == "__main__":
    main()

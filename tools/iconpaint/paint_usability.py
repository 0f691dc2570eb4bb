#!/usr/bin/env python3
"""Draws the button pictures of the usability wizard into share/icon/.

Run from the repository root:  python3 tools/iconpaint/paint_usability.py

  Usibility_help.bmp   the help button: a question mark in a blue disc
  Usibility_prev.bmp   the previous-step button: an arrow to the left
  Usibility_next.bmp   the next-step button: an arrow to the right

16 x 16, 24-bit Windows bitmaps on white; the buttons draw them left of
their text.
"""
import os

from paint_icons import Canvas, write_bmp

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON = os.path.join(ROOT, "share", "icon")

BLUE = (30, 110, 200)
WHITE = (255, 255, 255)
SIZE = 16


def help_sign():
    c = Canvas(SIZE, SIZE)
    c.disc(8, 8, 7.5, BLUE)
    # The question mark: a hook and a dot.
    for x0, y0, x1, y1 in ((5.5, 5.5, 6.5, 3.8), (6.5, 3.8, 9.5, 3.8), (9.5, 3.8, 10.5, 5.5),
                           (10.5, 5.5, 8, 8), (8, 8, 8, 9.5)):
        c.line(x0, y0, x1, y1, WHITE, width=1.6)
    c.disc(8, 12, 1.1, WHITE)
    return c


def arrow(to_right):
    c = Canvas(SIZE, SIZE)
    c.disc(8, 8, 7.5, BLUE)
    tip, back = (12.5, 6.0) if to_right else (3.5, 10.0)
    c.triangle([(tip, 8), (back, 3.5), (back, 12.5)], WHITE)
    shaft = (3.5, 6.5) if to_right else (9.5, 12.5)
    c.rect(int(shaft[0]), 7, int(shaft[1]) + 1, 9, WHITE)
    return c


def main():
    os.makedirs(ICON, exist_ok=True)
    write_bmp(os.path.join(ICON, "Usibility_help.bmp"), help_sign())
    write_bmp(os.path.join(ICON, "Usibility_prev.bmp"), arrow(False))
    write_bmp(os.path.join(ICON, "Usibility_next.bmp"), arrow(True))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the tool-button pictures of the parameter list into share/icon/.

Run from the repository root:  python3 tools/iconpaint/paint_toolbar.py

  icon/toolbar_funCode_<n>.bmp   24 x 24  the nine tool buttons:
      6 expand all groups            7 collapse all groups
      8 upload the ticked codes      9 download the ticked codes
      1 upload the module            2 download the module
      3 upload and export            4 import and download
      5 upload and export every module
  icon/des_funCode_1.bmp         18 x 497  the tree-pane switch while the pane is closed (opens it)
  icon/des_funCode_2.bmp         18 x 497  the same while the pane is open (closes it)

Each tool picture is drawn at twice its size and halved, so its edges are
smooth; the background is white, as the buttons are. 24-bit Windows bitmaps.
"""
import os

from paint_icons import ROOT, WHITE, Canvas, write_bmp

OUT = os.path.join(ROOT, "share", "icon")
UPLOAD = (46, 139, 87)     # green: values come from the drive
DOWNLOAD = (52, 101, 164)  # blue: values go to the drive
OUTLINE = (70, 80, 95)
PAPER = (250, 250, 250)
SHEET = (214, 226, 240)
TICK = (204, 121, 32)
SWITCH_BACK = (226, 234, 243)
SWITCH_EDGE = (160, 176, 196)
SWITCH_MARK = (52, 101, 164)


def arrow(c, x, top, bottom, colour, up):
    """A thick vertical arrow from top to bottom (on the 48 x 48 face), head up or down."""
    head = 9
    if up:
        c.triangle([(x, top), (x + head + 1, top + head + 2), (x - head - 1, top + head + 2)], colour)
        c.rect(int(x) - 3, top + head + 1, int(x) + 3, bottom, colour)
    else:
        c.triangle([(x, bottom), (x - head - 1, bottom - head - 2), (x + head + 1, bottom - head - 2)], colour)
        c.rect(int(x) - 3, top, int(x) + 3, bottom - head - 1, colour)


def frame(c, x0, y0, x1, y1, fill, edge=OUTLINE):
    c.rect(x0, y0, x1, y1, edge)
    c.rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, fill)


def drive(c, x0, y0, x1, y1):
    """A drive seen from the front: a box with a display and a lamp."""
    frame(c, x0, y0, x1, y1, (200, 206, 214))
    c.rect(x0 + 4, y0 + 4, x1 - 4, y0 + 10, (60, 66, 76))
    c.disc((x0 + x1) / 2, y1 - 7, 2.5, UPLOAD)


def sheet(c, x0, y0, x1, y1):
    """An exchange file: a sheet with a grid of cells."""
    frame(c, x0, y0, x1, y1, PAPER)
    for y in range(y0 + 7, y1 - 3, 6):
        c.rect(x0 + 3, y, x1 - 3, y + 1, SHEET)
    c.rect((x0 + x1) // 2, y0 + 3, (x0 + x1) // 2 + 1, y1 - 3, SHEET)


def tick(c, x, y):
    c.line(x, y, x + 5, y + 6, TICK, 4)
    c.line(x + 5, y + 6, x + 15, y - 6, TICK, 4)


def tree_list(c, sign):
    """A box with a plus or minus sign and the rows of a list below and beside it."""
    frame(c, 2, 2, 22, 22, PAPER)
    c.rect(6, 10, 18, 14, OUTLINE)
    if sign == "+":
        c.rect(10, 6, 14, 18, OUTLINE)
    grey = (130, 140, 152)
    c.rect(26, 10, 46, 14, DOWNLOAD)
    for y in (30, 40):
        c.rect(18, y - 2, 46, y + 2, grey)
        c.rect(10, y - 1, 16, y + 1, grey)
    c.rect(10, 22, 12, 41, grey)


def face(number):
    c = Canvas(48, 48)
    if number == 6:
        tree_list(c, "+")
    elif number == 7:
        tree_list(c, "-")
    elif number in (8, 9):  # the ticked codes: up from, or down to, the drive
        arrow(c, 15, 4, 40, UPLOAD if number == 8 else DOWNLOAD, number == 8)
        tick(c, 26, 32)
    elif number in (1, 2):  # the whole module
        drive(c, 8, 24, 40, 46)
        arrow(c, 24, 2, 24, UPLOAD if number == 1 else DOWNLOAD, number == 1)
    elif number == 3:
        sheet(c, 22, 14, 46, 46)
        arrow(c, 11, 4, 40, UPLOAD, True)
    elif number == 4:
        sheet(c, 2, 14, 26, 46)
        arrow(c, 37, 4, 40, DOWNLOAD, False)
    elif number == 5:
        sheet(c, 28, 6, 46, 32)
        sheet(c, 24, 12, 42, 38)
        sheet(c, 20, 18, 38, 46)
        arrow(c, 9, 4, 40, UPLOAD, True)
    return c.half()


def switch(opens):
    """The tree-pane switch: a strip with a chevron pointing where the pane goes."""
    w, h = 18, 497
    c = Canvas(w, h, SWITCH_BACK)
    c.rect(0, 0, 1, h, SWITCH_EDGE)
    c.rect(w - 1, 0, w, h, SWITCH_EDGE)
    cy = h // 2
    for offset in (-10, 4):
        y = cy + offset
        if opens:  # pointing right: the pane opens to the left of the grid, the grid moves right
            c.line(6, y - 5, 11, y, SWITCH_MARK, 2.2)
            c.line(11, y, 6, y + 5, SWITCH_MARK, 2.2)
        else:
            c.line(11, y - 5, 6, y, SWITCH_MARK, 2.2)
            c.line(6, y, 11, y + 5, SWITCH_MARK, 2.2)
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    for number in range(1, 10):
        write_bmp(os.path.join(OUT, "toolbar_funCode_%d.bmp" % number), face(number), WHITE)
    write_bmp(os.path.join(OUT, "des_funCode_1.bmp"), switch(True))
    write_bmp(os.path.join(OUT, "des_funCode_2.bmp"), switch(False))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Independent check of a written workbook: opens it with openpyxl and prints
one JSON object: the sheets in order, each with its cells ("A1": value) and
the red rows: rows whose format has a red font and whose every cell has one,
or whose cells in columns A to Z all have a red font."""
import json
import sys

import openpyxl

RED = "FFFF0000"


def is_red_font(font):
    color = font.color if font else None
    return color is not None and color.type == "rgb" and color.rgb == RED


def is_red(cell):
    return is_red_font(cell.font)


def red_row(ws, r):
    dim = ws.row_dimensions[r]
    if dim.customFormat and is_red_font(dim.font):
        return all(is_red(c) for c in ws[r] if c.value is not None or c.has_style)
    return all(is_red(ws.cell(row=r, column=c)) for c in range(1, 27))


def main(path):
    book = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    v = cell.value
                    cells[cell.coordinate] = v if isinstance(v, (int, float, str)) else str(v)
        last = max([ws.max_row] + list(ws.row_dimensions.keys()))
        red_rows = [r for r in range(1, last + 1) if red_row(ws, r)]
        out["sheets"].append({"name": ws.title, "cells": cells, "red_rows": red_rows})
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])

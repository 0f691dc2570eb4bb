#!/usr/bin/python3
"""Independent check of a written workbook: opens it with openpyxl and prints
one JSON object: the sheets in order, each with its cells ("A1": value) and
the rows whose cells in columns A to Z all have a red font."""
import json
import sys

import openpyxl

RED = "FFFF0000"


def is_red(cell):
    color = cell.font.color if cell.font else None
    return color is not None and color.type == "rgb" and color.rgb == RED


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
        red_rows = sorted(r for r in range(1, ws.max_row + 1)
                          if all(is_red(ws.cell(row=r, column=c)) for c in range(1, 27)))
        out["sheets"].append({"name": ws.title, "cells": cells, "red_rows": red_rows})
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])

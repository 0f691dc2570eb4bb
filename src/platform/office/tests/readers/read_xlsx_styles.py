#!/usr/bin/python3
"""Independent check of a laid-out workbook: opens it with openpyxl and prints
one JSON object: the sheets in order, each with its cells ("A1": value), the
style of every cell the file holds ("A1": {"font": [name, size, bold, italic,
shadow, underline, colour], "h": horizontal, "v": vertical, "format": number
format}), its merged ranges ("A8:A15") and the widths of its columns
("A": width)."""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def font_of(cell):
    f = cell.font
    colour = f.color.rgb if f.color is not None and f.color.type == "rgb" else None
    size = float(f.sz) if f.sz is not None else None
    return [f.name, size, bool(f.b), bool(f.i), bool(f.shadow), f.u, colour]


def main(path):
    book = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in book.worksheets:
        cells = {}
        styles = {}
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None:
                    v = cell.value
                    cells[cell.coordinate] = v if isinstance(v, (int, float, str)) else str(v)
                if cell.has_style:
                    styles[cell.coordinate] = {
                        "font": font_of(cell),
                        "h": cell.alignment.horizontal,
                        "v": cell.alignment.vertical,
                        "format": cell.number_format,
                    }
        merges = sorted(str(r) for r in ws.merged_cells.ranges)
        widths = {}
        for d in ws.column_dimensions.values():
            if d.customWidth and d.min is not None:
                for c in range(d.min, d.max + 1):
                    widths[get_column_letter(c)] = d.width
        out["sheets"].append({"name": ws.title, "cells": cells, "styles": styles, "merges": merges, "widths": widths})
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])

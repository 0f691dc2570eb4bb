#!/usr/bin/python3
"""Opens every .xlsx given with openpyxl and every .docx with python-docx, and
reads all their cells and paragraphs; prints the files that fail and exits 1
when any does."""
import sys

import docx
import openpyxl


def main(paths):
    failed = []
    for path in paths:
        try:
            if path.endswith(".xlsx"):
                book = openpyxl.load_workbook(path)
                for ws in book.worksheets:
                    for row in ws.iter_rows():
                        for cell in row:
                            _ = cell.value
            elif path.endswith(".docx"):
                d = docx.Document(path)
                _ = [p.text for p in d.paragraphs]
                _ = [[c.text for c in r.cells] for t in d.tables for r in t.rows]
                _ = [p.text for s in d.sections for p in s.header.paragraphs + s.footer.paragraphs]
        except Exception as e:  # any failure to read is what this check reports
            failed.append("%s: %s" % (path, e))
    for f in failed:
        print(f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

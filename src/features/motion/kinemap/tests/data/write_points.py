#!/usr/bin/python3
"""Writes a workbook of special cam points with openpyxl, independently of
the workbench: column A the masters, column B the slaves, from row 1.
Usage: write_points.py OUT.xlsx N   (N rows: master 2.5·i, slave i² / 4)."""
import sys

import openpyxl


def main(path, n):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Points"
    for i in range(1, n + 1):
        sheet.cell(row=i, column=1, value=2.5 * i)
        sheet.cell(row=i, column=2, value=i * i / 4)
    book.save(path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))

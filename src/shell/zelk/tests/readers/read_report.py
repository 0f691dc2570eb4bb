#!/usr/bin/python3
"""Independent check of a debugging report and its workbook.

read_report.py docx FILE  prints one JSON object: the header's and footer's
texts, the body's blocks in order (paragraphs with their text and number of
pictures, tables with their rows of cell texts) and, for every inline picture
in document order, the SHA-256 of its media bytes.
read_report.py xlsx FILE  prints the sheets of the workbook: for each sheet its
name and its rows of cell values as texts."""
import hashlib
import json
import sys


def read_docx(path):
    import docx
    from docx.oxml.ns import qn
    from docx.table import Table
    from docx.text.paragraph import Paragraph

    d = docx.Document(path)
    body = []
    media = []
    for child in d.element.body.iterchildren():
        if child.tag == qn("w:p"):
            p = Paragraph(child, d)
            blips = child.findall(".//" + qn("a:blip"))
            for blip in blips:
                rid = blip.get(qn("r:embed"))
                media.append(hashlib.sha256(d.part.related_parts[rid].blob).hexdigest())
            body.append({"kind": "p", "text": p.text, "pictures": len(blips)})
        elif child.tag == qn("w:tbl"):
            t = Table(child, d)
            body.append({"kind": "table", "rows": [[c.text for c in r.cells] for r in t.rows]})
    section = d.sections[0]
    return {
        "header": "\n".join(p.text for p in section.header.paragraphs),
        "footer": "\n".join(p.text for p in section.footer.paragraphs),
        "body": body,
        "media": media,
    }


def read_xlsx(path):
    import openpyxl

    book = openpyxl.load_workbook(path, read_only=True, data_only=True)
    sheets = []
    for ws in book.worksheets:
        rows = [["" if v is None else str(v) for v in row] for row in ws.iter_rows(values_only=True)]
        sheets.append({"name": ws.title, "rows": rows})
    return {"sheets": sheets}


if __name__ == "__main__":
    kind, path = sys.argv[1], sys.argv[2]
    out = read_docx(path) if kind == "docx" else read_xlsx(path)
    json.dump(out, sys.stdout, ensure_ascii=False)

#!/usr/bin/python3
"""Independent check of a written report: opens it with python-docx and prints
one JSON object: the body's blocks in order (paragraphs with text, alignment,
run sizes and the number of inline pictures; tables with their rows of cell
texts), the header's and footer's paragraphs, and the inline pictures' sizes."""
import json
import sys

import docx
from docx.oxml.ns import qn
from docx.table import Table
from docx.text.paragraph import Paragraph

ALIGN = {None: "left", 0: "left", 1: "center", 2: "right", 3: "both"}


def paragraph(p):
    sizes = sorted({r.font.size.pt for r in p.runs if r.font.size is not None})
    pictures = len(p._p.findall(".//" + qn("wp:inline")))
    return {"text": p.text, "align": ALIGN.get(p.alignment, str(p.alignment)),
            "sizes": sizes, "pictures": pictures}


def main(path):
    d = docx.Document(path)
    body = []
    for child in d.element.body.iterchildren():
        if child.tag == qn("w:p"):
            body.append({"kind": "p", **paragraph(Paragraph(child, d))})
        elif child.tag == qn("w:tbl"):
            t = Table(child, d)
            body.append({"kind": "table", "columns": len(t.columns),
                         "rows": [[c.text for c in r.cells] for r in t.rows]})
    section = d.sections[0]
    out = {
        "body": body,
        "header": [paragraph(p) for p in section.header.paragraphs],
        "footer": [paragraph(p) for p in section.footer.paragraphs],
        "header_linked": section.header.is_linked_to_previous,
        "pictures": [{"width": s.width, "height": s.height} for s in d.inline_shapes],
    }
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])

// Reading .xlsx: the package's parts through libzip, their XML through
// pugixml. Cells come out as the spreadsheet shows them: shared and inline
// texts as they are, numbers in the general format or in the cell's plain
// decimal format ("0.00", "0%"), booleans as TRUE/FALSE, errors as written.
#include <pugixml.hpp>

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "office/officefiles.h"

namespace office {

namespace {

// Also the default for a style that names no format; the built-in table has no entry for it and so
// answers with the general format.
constexpr int kGeneralFormat = 0;
constexpr int kRedRowColumns = 26;  // a red row: columns A to Z in a red font

// Fails either because the part cannot be read, with the message from ReadZipPart, or because its
// XML does not parse. The caller decides whether that matters by passing its real error or one it
// ignores.
bool LoadXml(const QString& path, const QString& part, pugi::xml_document* doc, QString* error) {
  QByteArray bytes;
  if (!ReadZipPart(path, part, &bytes, error)) return false;
  const pugi::xml_parse_result r = doc->load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (!r) {
    if (error) *error = QStringLiteral("%1: %2 is damaged (%3)").arg(path, part, QString::fromUtf8(r.description()));
    return false;
  }
  return true;
}

// Element names may carry a namespace prefix ("x:row"); compare local names.
const char* LocalName(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Gives the first match among the direct children, or a null node. pugixml lets a null node be
// searched and read as empty, so calls can be nested without checks between them.
pugi::xml_node Child(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (std::strcmp(LocalName(c), local) == 0) return c;
  }
  return {};
}

// The callback cannot end the loop. Callers that must stop set a flag and return at once on the
// remaining children.
template <class F>
void ForChildren(const pugi::xml_node& n, const char* local, F f) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (std::strcmp(LocalName(c), local) == 0) f(c);
  }
}

// The text of a shared or inline string: its <t>, or its runs' <t> joined.
QString StringItemText(const pugi::xml_node& si) {
  // A direct <t> wins. Otherwise only children named "r" are joined, so phonetic hints, which sit
  // in elements of another name, stay out of the text.
  if (pugi::xml_node t = Child(si, "t")) return QString::fromUtf8(t.child_value());
  QString text;
  ForChildren(si, "r", [&](const pugi::xml_node& r) { text += QString::fromUtf8(Child(r, "t").child_value()); });
  return text;
}

// Resolves a relationship target against the folder of the part that names it.
QString ResolveTarget(const QString& base, const QString& target) {
  // A leading slash counts from the package root, and part names are stored without it. Otherwise
  // "worksheets/sheet1.xml" named by "xl/workbook.xml" becomes "xl/worksheets/sheet1.xml", and
  // "../a.xml" becomes "a.xml".
  if (target.startsWith(u'/')) return target.mid(1);
  QString folder = base.left(base.lastIndexOf(u'/') + 1);
  QStringList parts = (folder + target).split(u'/');
  QStringList out;
  for (const QString& p : parts) {
    if (p == QLatin1String("..")) {
      // A step above the package root is dropped.
      if (!out.isEmpty()) out.removeLast();
    } else if (p != QLatin1String(".") && !p.isEmpty()) {
      out.append(p);
    }
  }
  return out.join(u'/');
}

// A number format: the general one, or a plain decimal one ("0", "0.00",
// "#,##0.0", with "%" for per cent). Anything else shows as general.
struct NumberFormat {
  bool general = true;
  int decimals = 0;
  bool percent = false;
  bool grouping = false;
};

// Only the section before the first semicolon is read. "0.00%" gives two decimals and per cent;
// "#,##0" gives none and grouping.
NumberFormat ParseFormatCode(const QString& code) {
  NumberFormat f;
  if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return f;
  const QString first = code.section(u';', 0, 0);
  bool afterPoint = false;
  for (QChar ch : first) {
    if (ch == u'0' || ch == u'#') {
      if (afterPoint) ++f.decimals;
    } else if (ch == u'.') {
      afterPoint = true;
    } else if (ch == u',') {
      f.grouping = true;
    } else if (ch == u'%') {
      f.percent = true;
    } else {
      // A fresh value, so that decimals or flags gathered before the unknown character do not leak
      // into the general format.
      return NumberFormat{};
    }
  }
  f.general = false;
  return f;
}

// Ids that workbooks use without spelling out their code in the styles part. Ids not listed, such
// as those for dates, fall back to the general format.
NumberFormat BuiltinFormat(int id) {
  switch (id) {
    case 1: return ParseFormatCode(QStringLiteral("0"));
    case 2: return ParseFormatCode(QStringLiteral("0.00"));
    case 3: return ParseFormatCode(QStringLiteral("#,##0"));
    case 4: return ParseFormatCode(QStringLiteral("#,##0.00"));
    case 9: return ParseFormatCode(QStringLiteral("0%"));
    case 10: return ParseFormatCode(QStringLiteral("0.00%"));
    default: return NumberFormat{};
  }
}

// Multiplies before rounding: 0.125 with "0.00%" becomes 12.5 and then "12.50%".
QString FormatNumber(double v, const NumberFormat& f) {
  if (f.general) return GeneralNumberText(v);
  if (f.percent) v *= 100.0;
  QString text = QString::number(v, 'f', f.decimals);
  if (f.grouping) {
    const int sign = text.startsWith(u'-') ? 1 : 0;
    int point = text.indexOf(u'.');
    if (point < 0) point = text.size();
    // Runs from the right so that earlier insertions do not shift the places still to come:
    // "-1234567.50" has its point at 8, so commas go in at 5 and 2, giving "-1,234,567.50".
    // Stopping at the sign keeps "-123" from becoming "-,123".
    for (int i = point - 3; i > sign; i -= 3) text.insert(i, u',');
  }
  // A negative number rounded to zero shows without its sign.
  if (text.startsWith(u'-') &&
      std::all_of(text.begin() + 1, text.end(), [](QChar ch) { return ch == u'0' || ch == u'.' || ch == u','; }))
    text.remove(0, 1);
  // Comes after the zero test, which accepts only zeros, points and commas and would fail on a per
  // cent sign.
  if (f.percent) text += u'%';
  return text;
}

}  // namespace

// Works in dependency order: the workbook part lists the sheets, the relationships say where they
// are stored, and shared strings and styles must be loaded before the cells that point into them
// by index. The workbook is emptied first and again on failure, so a caller gets either every
// listed sheet or none.
bool ReadXlsxFile(const QString& path, Workbook* out, QString* error) {
  out->sheets.clear();
  pugi::xml_document workbook;
  const QString workbookPart = QStringLiteral("xl/workbook.xml");
  if (!LoadXml(path, workbookPart, &workbook, error)) return false;

  // Relationships of the workbook: id -> part, and the shared strings and styles.
  std::map<QString, QString> targets;
  // The usual names serve as defaults and hold unless a relationship names another part.
  QString sharedPart = QStringLiteral("xl/sharedStrings.xml");
  QString stylesPart = QStringLiteral("xl/styles.xml");
  pugi::xml_document rels;
  QString ignored;
  // Failure is tolerated for this part, the shared strings and the styles, so their messages go to
  // a string nobody reads. Without relationships, however, the first sheet finds no target and the
  // read fails there.
  if (LoadXml(path, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels, &ignored)) {
    ForChildren(rels.document_element(), "Relationship", [&](const pugi::xml_node& r) {
      const QString target = ResolveTarget(workbookPart, QString::fromUtf8(r.attribute("Target").value()));
      const QString type = QString::fromUtf8(r.attribute("Type").value());
      targets[QString::fromUtf8(r.attribute("Id").value())] = target;
      if (type.endsWith(QLatin1String("/sharedStrings"))) sharedPart = target;
      if (type.endsWith(QLatin1String("/styles"))) stylesPart = target;
    });
  }

  std::vector<QString> shared;
  pugi::xml_document sst;
  if (LoadXml(path, sharedPart, &sst, &ignored)) {
    ForChildren(sst.document_element(), "si", [&](const pugi::xml_node& si) { shared.push_back(StringItemText(si)); });
  }

  // Cell styles: index -> number format, and whether the style's font is red.
  std::vector<NumberFormat> styleFormats;
  std::vector<bool> styleRed;
  pugi::xml_document styles;
  if (LoadXml(path, stylesPart, &styles, &ignored)) {
    std::map<int, NumberFormat> custom;
    ForChildren(Child(styles.document_element(), "numFmts"), "numFmt", [&](const pugi::xml_node& nf) {
      // Formats defined in the file are looked up before the built-in table, so they win if both
      // have the same id.
      custom[nf.attribute("numFmtId").as_int()] =
          ParseFormatCode(QString::fromUtf8(nf.attribute("formatCode").value()));
    });
    std::vector<bool> redFonts;
    // Each font adds an entry, red or not, because styles refer to fonts by position. A colour
    // given by theme or index has no rgb value and counts as not red.
    ForChildren(Child(styles.document_element(), "fonts"), "font", [&](const pugi::xml_node& font) {
      const QString rgb = QString::fromUtf8(Child(font, "color").attribute("rgb").value()).toUpper();
      redFonts.push_back(rgb == QLatin1String("FFFF0000") || rgb == QLatin1String("FF0000"));
    });
    ForChildren(Child(styles.document_element(), "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
      const int id = xf.attribute("numFmtId").as_int(kGeneralFormat);
      auto it = custom.find(id);
      styleFormats.push_back(it != custom.end() ? it->second : BuiltinFormat(id));
      const int font = xf.attribute("fontId").as_int(0);
      // Both style lists grow by one for each xf, so one cell style index fits both. A font index
      // outside the list counts as not red.
      styleRed.push_back(font >= 0 && font < static_cast<int>(redFonts.size()) && redFonts[static_cast<size_t>(font)]);
    });
  }

  pugi::xml_node sheetsNode = Child(workbook.document_element(), "sheets");
  bool ok = true;
  ForChildren(sheetsNode, "sheet", [&](const pugi::xml_node& s) {
    if (!ok) return;
    QString rid;
    for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
      const QString an = QString::fromUtf8(a.name());
      // The prefix depends on the file's namespace declarations, so a name ending in ":id" is
      // accepted; "sheetId" has no colon and does not match.
      if (an == QLatin1String("r:id") || an.endsWith(QLatin1String(":id"))) rid = QString::fromUtf8(a.value());
    }
    auto t = targets.find(rid);
    if (t == targets.end()) {
      ok = false;
      if (error) *error = QStringLiteral("%1: sheet without a part").arg(path);
      return;
    }
    pugi::xml_document ws;
    // Here the real error is passed on, because a listed sheet whose part cannot be read makes the
    // whole workbook fail.
    if (!LoadXml(path, t->second, &ws, error)) {
      ok = false;
      return;
    }
    Sheet sheet(QString::fromUtf8(s.attribute("name").value()));
    std::map<int, int> redCells;    // row -> red cells in columns A to Z
    std::map<int, bool> redFormat;  // row -> the row's format is red, and every cell in it
    int nextRow = 1;
    ForChildren(Child(ws.document_element(), "sheetData"), "row", [&](const pugi::xml_node& rowNode) {
      if (!ok) return;
      // A row without a number follows the one before it, and the first is row 1.
      const int row = rowNode.attribute("r") ? rowNode.attribute("r").as_int() : nextRow;
      nextRow = row + 1;
      const int rowStyle = rowNode.attribute("s").as_int(-1);
      // The row's style counts only when customFormat is set. A missing style reads as -1 and
      // fails the range check, whereas a cell without one uses style 0.
      if (rowNode.attribute("customFormat").as_bool() && rowStyle >= 0 &&
          rowStyle < static_cast<int>(styleRed.size()) && styleRed[static_cast<size_t>(rowStyle)])
        redFormat[row] = true;
      int nextColumn = 1;
      ForChildren(rowNode, "c", [&](const pugi::xml_node& c) {
        if (!ok) return;
        // A reference replaces both the row and the column. Without one the cell follows its
        // predecessor: after B2 comes C2.
        int r = row, col = nextColumn;
        if (pugi::xml_attribute ref = c.attribute("r")) {
          if (!ParseCellReference(QString::fromUtf8(ref.value()), &r, &col)) {
            ok = false;
            if (error) *error = QStringLiteral("%1: bad cell reference %2").arg(path, QString::fromUtf8(ref.value()));
            return;
          }
        }
        nextColumn = col + 1;
        const int style = c.attribute("s").as_int(0);
        const bool redCell =
            style >= 0 && style < static_cast<int>(styleRed.size()) && styleRed[static_cast<size_t>(style)];
        // Both red checks run before the early return for empty cells, because a formatted cell
        // without a value still decides whether its row is red.
        if (redCell && col <= kRedRowColumns) ++redCells[r];
        // One cell that is not red cancels the row's red format. The count() test avoids creating
        // entries for rows that have none.
        if (!redCell && redFormat.count(r)) redFormat[r] = false;
        const std::string type = c.attribute("t").value();
        const char* raw = Child(c, "v").child_value();
        CellValue value;
        if (type == "s") {
          bool isIndex = false;
          const long long idx = QString::fromUtf8(raw).toLongLong(&isIndex);
          // An empty or non-numeric value is refused in the same way as an index past the end;
          // without shared strings the list is empty, so each index fails.
          if (!isIndex || idx < 0 || idx >= static_cast<long long>(shared.size())) {
            ok = false;
            if (error) *error = QStringLiteral("%1: a cell names a missing shared text").arg(path);
            return;
          }
          value.text = shared[static_cast<size_t>(idx)];
        } else if (type == "inlineStr") {
          value.text = StringItemText(Child(c, "is"));
        } else if (type == "str" || type == "e" || type == "d") {
          value.text = QString::fromUtf8(raw);
        } else if (type == "b") {
          // Only the exact text "0" is false.
          value.text = std::strcmp(raw, "0") == 0 ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
        } else {
          // Leaves this cell only. The column counter has already moved on, so a following cell
          // without a reference still lands in the right place.
          if (*raw == 0) return;  // a formatted empty cell
          bool isNumber = false;
          const double v = QString::fromUtf8(raw).toDouble(&isNumber);
          if (!isNumber) {
            // A value that does not parse as a number is kept as text and does not fail the read.
            value.text = QString::fromUtf8(raw);
          } else {
            const NumberFormat f =
                style >= 0 && style < static_cast<int>(styleFormats.size()) ? styleFormats[style] : NumberFormat{};
            value.numeric = true;
            value.number = v;
            // With "0.00" the value 0.5 keeps its number and gets the text "0.50".
            if (!f.general) value.text = FormatNumber(v, f);  // the general format is shown on demand
          }
        }
        // Row numbers taken from the row element or counted on have not passed through
        // ParseCellReference, so the limits are checked here before the cell is stored.
        if (r < 1 || r > kMaxRows) {
          ok = false;
          if (error) *error = QStringLiteral("%1: row %2 outside the sheet").arg(path).arg(r);
          return;
        }
        sheet.SetValue(r, col, value);
      });
    });
    // A red row: its format is red and so is every cell in it, or each of
    // its cells A to Z is red.
    for (const auto& [row, count] : redCells) {
      // All 26 cells have to be present and red in the file, since only those were counted.
      if (count == kRedRowColumns) sheet.MarkRowRed(row);
    }
    for (const auto& [row, red] : redFormat) {
      if (red) sheet.MarkRowRed(row);
    }
    // A sheet that failed midway is not added; those finished before it are dropped below.
    if (ok) out->sheets.push_back(std::move(sheet));
  });
  if (!ok) {
    out->sheets.clear();
    return false;
  }
  // A workbook part that lists no sheet raises no error in the loop, so it is refused here, and
  // success guarantees at least one sheet.
  if (out->sheets.empty()) {
    if (error) *error = QStringLiteral("%1: the workbook has no sheet").arg(path);
    return false;
  }
  return true;
}

}  // namespace office

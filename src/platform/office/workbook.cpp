/*
 * Keeps a sheet's cells, styles, merges and column widths sparsely and converts between typed
 * text, stored values and shown text. SetText turns typed text into a number or a string and hands
 * it to SetValue, which keeps the bounds of the used range current through Extend or Recompute;
 * Text goes the other way. The style setters share ChangeStyles, which drops cells that are back
 * at the default style. Rows and columns count from 1. A cell's text format has to be set before
 * SetText, which reads it to decide whether digits stay text.
 */
#include "office/workbook.h"
#include "win/cnumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace office {

namespace {
constexpr int kGeneralDigits = 15;  // significant digits a spreadsheet keeps of a number
constexpr int kAlphabet = 26;
constexpr int kMaxTypedNumber = 64;  // characters of a typed number read without an allocation
}  // namespace

QString GeneralNumberText(double value) {
  // Infinities and NaN have no digits to show, so they become an error text.
  if (!std::isfinite(value)) return QStringLiteral("#NUM!");
  // Also catches negative zero, which would otherwise be written as "-0".
  if (value == 0.0) return QStringLiteral("0");
  // "%.15G" in the C locale, as std::to_chars writes it (a sheet of
  // thousands of numbers shows every one): the exponent keeps two digits, as
  // a spreadsheet writes "1E+20", "1E-07".
  char buf[64];
  // Fifteen digits hide binary rounding: 0.1 + 0.2 is written "0.3", not "0.30000000000000004".
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, kGeneralDigits);
  if (ec != std::errc()) {
    win::CSnprintf(buf, sizeof buf, "%.*G", kGeneralDigits, value);
    return QString::fromLatin1(buf);
  }
  for (char* p = buf; p != end; ++p)
    if (*p == 'e') *p = 'E';
  return QString::fromLatin1(buf, static_cast<qsizetype>(end - buf));
}

// Accepts an optional sign, digits with at most one point, and an optional exponent, with spaces
// around them: " +1.5e3 " gives 1500. The grammar is checked by hand first, so "inf", "0x10" and
// "1,5" stay text. On failure *value is left alone; a null value only asks whether the text is a
// number.
bool ParseTypedNumber(const QString& text, double* value) {
  int b = 0, e = static_cast<int>(text.size());
  while (b < e && text[b].isSpace()) ++b;
  while (e > b && text[e - 1].isSpace()) --e;
  if (b == e) return false;
  auto isDigit = [&](int k) { return text[k].unicode() >= u'0' && text[k].unicode() <= u'9'; };
  int i = b;
  if (text[i] == u'+' || text[i] == u'-') ++i;
  int digits = 0;
  bool point = false;
  for (; i < e; ++i) {
    if (isDigit(i)) {
      ++digits;
    } else if (text[i] == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone "." or "-" ends here, while "5." and ".5" have a digit and pass.
  if (digits == 0) return false;
  if (i < e && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < e && (text[i] == u'+' || text[i] == u'-')) ++i;
    int expDigits = 0;
    for (; i < e && isDigit(i); ++i) ++expDigits;
    // "1e" or "1e+" is text, not 1.
    if (expDigits == 0) return false;
  }
  if (i != e) return false;
  // The span holds only ASCII sign, digits, point and exponent now: read it
  // as such (a workbook of thousands of codes parses every cell).
  const int start = text[b] == u'+' ? b + 1 : b;
  char digitsBuffer[kMaxTypedNumber];
  std::string longer;
  char* out = digitsBuffer;
  // from_chars needs no closing zero, so exactly 64 characters still fit the stack buffer.
  if (e - start > kMaxTypedNumber) {
    longer.resize(static_cast<size_t>(e - start));
    out = longer.data();
  }
  for (int k = start; k < e; ++k) out[k - start] = static_cast<char>(text[k].unicode());
  double v = 0.0;
  const auto [end, ec] = std::from_chars(out, out + (e - start), v);
  // A number out of range, such as "1e999", is refused here and so stays text.
  if (ec != std::errc() || end != out + (e - start) || !std::isfinite(v)) return false;
  if (value) *value = v;
  return true;
}

// Counts in base 26 without a zero digit, hence the column - 1 in both steps: 28 gives remainder 1
// (B) and leaves 1, which gives A, so "AB". A column out of range gives an empty name.
QString ColumnName(int column) {
  if (column < 1 || column > kMaxColumns) return {};
  QString name;
  while (column > 0) {
    const int rem = (column - 1) % kAlphabet;
    name.prepend(QChar(u'A' + rem));
    column = (column - 1) / kAlphabet;
  }
  return name;
}

// Reads letters, then digits: "ab12" gives column 1 * 26 + 2 = 28 and row 12. Both parts are
// required, "$" is refused, and the outputs are written only on success.
bool ParseCellReference(const QString& ref, int* row, int* column) {
  int i = 0;
  long long col = 0;
  const int n = ref.size();
  while (i < n && ref[i].isLetter() && ref[i].unicode() < 128) {
    col = col * kAlphabet + (ref[i].toUpper().unicode() - u'A' + 1);
    // Checked at each letter, so a long run of letters cannot overflow col; the row below is
    // bounded the same way.
    if (col > kMaxColumns) return false;
    ++i;
  }
  if (i == 0 || i == n) return false;
  long long r = 0;
  for (; i < n; ++i) {
    if (!ref[i].isDigit() || ref[i].unicode() >= 128) return false;
    r = r * 10 + (ref[i].unicode() - u'0');
    if (r > kMaxRows) return false;
  }
  if (r < 1) return false;
  *row = static_cast<int>(r);
  *column = static_cast<int>(col);
  return true;
}

// "007" becomes the number 7 in an ordinary cell but keeps its zeros in a cell of text format.
void Sheet::SetText(int row, int column, const QString& text) {
  CellValue value;
  double number = 0.0;
  const CellStyle* style = Style(row, column);
  if (!(style && style->IsText()) && ParseTypedNumber(text, &number)) {
    value.numeric = true;  // shown in the general format (Text)
    value.number = number;
  } else {
    value.text = text;
  }
  SetValue(row, column, value);
}

// An empty value erases the cell. A row left without cells is erased too, since Recompute reads
// the first and last cell of each row without a test. Positions outside the sheet are ignored.
void Sheet::SetValue(int row, int column, const CellValue& value) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) return;
  if (value.text.isEmpty() && !value.numeric) {
    auto it = rows_.find(row);
    if (it == rows_.end() || it->second.erase(column) == 0) return;
    if (it->second.empty()) rows_.erase(it);
    // The erased cell may have been on the border of the used range, which can then shrink.
    Recompute();
    return;
  }
  // Cells come row after row, left to right, when a sheet is filled: a
  // cell after the last one is placed without a search.
  auto r =
      !rows_.empty() && rows_.rbegin()->first == row ? std::prev(rows_.end()) : rows_.try_emplace(rows_.end(), row);
  std::map<int, CellValue>& cells = r->second;
  if (!cells.empty() && cells.rbegin()->first < column) cells.emplace_hint(cells.end(), column, value);
  else cells[column] = value;
  Extend(row, column);
}

QString Sheet::Text(int row, int column) const {
  const CellValue* v = Value(row, column);
  if (!v) return {};
  // A numeric value that carries its own text is shown by that text.
  return v->numeric && v->text.isEmpty() ? GeneralNumberText(v->number) : v->text;
}

// Null means an empty cell. The pointer leads into the sheet's map and is dead once that cell is
// erased.
const CellValue* Sheet::Value(int row, int column) const {
  auto r = rows_.find(row);
  if (r == rows_.end()) return nullptr;
  auto c = r->second.find(column);
  return c == r->second.end() ? nullptr : &c->second;
}

void Sheet::MarkRowRed(int row) {
  if (row >= 1 && row <= kMaxRows) redRows_.insert(row);
}

// Row and column count from 1 within the used range: if that starts at row 5, column 3, then (2,
// 1) reads row 6, column 3.
QString Sheet::UsedRangeText(int row, int column) const {
  return Text(FirstRow() + row - 1, FirstColumn() + column - 1);
}

void Sheet::Extend(int row, int column) {
  // The first cell sets the bounds afresh, because Recompute leaves the old ones standing when the
  // sheet becomes empty.
  if (rows_.size() == 1 && rows_.begin()->second.size() == 1) {
    firstRow_ = lastRow_ = row;
    firstColumn_ = lastColumn_ = column;
    return;
  }
  firstRow_ = std::min(firstRow_, row);
  lastRow_ = std::max(lastRow_, row);
  firstColumn_ = std::min(firstColumn_, column);
  lastColumn_ = std::max(lastColumn_, column);
}

void Sheet::Recompute() {
  if (rows_.empty()) return;
  firstRow_ = rows_.begin()->first;
  lastRow_ = rows_.rbegin()->first;
  // Starts with the bounds crossed over, so the first row scanned replaces both. The maps are
  // sorted, so one look at each end of a row is enough.
  firstColumn_ = kMaxColumns;
  lastColumn_ = 1;
  for (const auto& [r, cells] : rows_) {
    firstColumn_ = std::min(firstColumn_, cells.begin()->first);
    lastColumn_ = std::max(lastColumn_, cells.rbegin()->first);
  }
}

// The corners may come in any order: "C5" and "A2" give rows 2 to 5, columns 1 to 3.
bool ParseCellRange(const QString& first, const QString& last, CellRange* out) {
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (!ParseCellReference(first, &r1, &c1) || !ParseCellReference(last, &r2, &c2)) return false;
  *out = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
  return true;
}

template <class Change>
bool Sheet::ChangeStyles(const CellRange& range, Change change) {
  // The cell limit is tested before the loop, since each cell in the range gets an entry of its
  // own, even an empty one.
  if (!range.IsValid() || range.Cells() > kMaxStyledCells) return false;
  for (int r = range.firstRow; r <= range.lastRow; ++r) {
    std::map<int, CellStyle>& row = styles_[r];
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
      // Creates a default style where there was none; it is erased again below if the change
      // leaves it default.
      CellStyle& style = row[c];
      change(style);
      if (style.IsDefault()) row.erase(c);
    }
    if (row.empty()) styles_.erase(r);
  }
  return true;
}

bool Sheet::SetFont(const CellRange& range, const CellFont& font) {
  return ChangeStyles(range, [&](CellStyle& s) {
    s.hasFont = true;
    s.font = font;
  });
}

bool Sheet::SetAlignment(const CellRange& range, HAlign horizontal, VAlign vertical) {
  return ChangeStyles(range, [&](CellStyle& s) {
    s.horizontal = horizontal;
    s.vertical = vertical;
  });
}

bool Sheet::SetNumberFormat(const CellRange& range, const QString& format) {
  return ChangeStyles(range, [&](CellStyle& s) { s.numberFormat = format; });
}

// With inside set, Top and Bottom both mean the lines between rows, Left and Right those between
// columns. Otherwise only the outer side named by edge is drawn.
bool Sheet::SetEdges(const CellRange& range, Edge edge, bool inside, const CellEdge& line) {
  if (!range.IsValid() || range.Cells() > kMaxStyledCells) return false;
  const bool rows = edge == Edge::Top || edge == Edge::Bottom;
  if (inside) {
    // The lines between neighbours: each cell's far edge and its
    // neighbour's near edge.
    if (rows ? range.Rows() < 2 : range.Columns() < 2) return true;
    const Edge nearEdge = rows ? Edge::Top : Edge::Left;
    const Edge farEdge = rows ? Edge::Bottom : Edge::Right;
    CellRange notLast = range;
    CellRange notFirst = range;
    if (rows) {
      notLast.lastRow = range.lastRow - 1;
      notFirst.firstRow = range.firstRow + 1;
    } else {
      notLast.lastColumn = range.lastColumn - 1;
      notFirst.firstColumn = range.firstColumn + 1;
    }
    // For rows 2 to 4, the bottom edges of rows 2 and 3 and the top edges of rows 3 and 4 are set,
    // so both cells at a line agree on it.
    return ChangeStyles(notLast, [&](CellStyle& s) { s.edges[static_cast<int>(farEdge)] = line; }) &&
           ChangeStyles(notFirst, [&](CellStyle& s) { s.edges[static_cast<int>(nearEdge)] = line; });
  }
  // Narrowed below to the one row or column that lies on the chosen side.
  CellRange side = range;
  switch (edge) {
    case Edge::Left: side.lastColumn = range.firstColumn; break;
    case Edge::Right: side.firstColumn = range.lastColumn; break;
    case Edge::Top: side.lastRow = range.firstRow; break;
    case Edge::Bottom: side.firstRow = range.lastRow; break;
  }
  return ChangeStyles(side, [&](CellStyle& s) { s.edges[static_cast<int>(edge)] = line; });
}

const CellStyle* Sheet::Style(int row, int column) const {
  auto r = styles_.find(row);
  if (r == styles_.end()) return nullptr;
  auto c = r->second.find(column);
  return c == r->second.end() ? nullptr : &c->second;
}

bool Sheet::Merge(const CellRange& range) {
  if (!range.IsValid()) return false;
  // Any merge that overlaps the new one is dropped whole, so the merges in the list do not overlap
  // each other.
  Unmerge(range);
  merges_.push_back(range);
  return true;
}

void Sheet::Unmerge(const CellRange& range) {
  std::erase_if(merges_, [&](const CellRange& m) { return m.Intersects(range); });
}

void Sheet::SetColumnWidth(int firstColumn, int lastColumn, double characters) {
  // The span is clipped to the sheet's columns; a reversed span changes nothing.
  for (int c = std::max(1, firstColumn); c <= std::min(lastColumn, kMaxColumns); ++c) widths_[c] = characters;
}

// The match is exact, including case; -1 when there is none.
int Workbook::FindSheet(const QString& name) const {
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].Name() == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace office

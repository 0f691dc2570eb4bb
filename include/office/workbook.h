// A workbook held in memory: named sheets of cell texts, with the rows whose
// font is red. It stands in for a spreadsheet program's open workbook: the
// parameter exchange fills one and saves it as an Office Open XML workbook
// (libxlsxwriter), or loads one from an .xlsx (libzip + pugixml), a legacy
// .xls (FreeXL) or a CSV text file.
//
// Cells are addressed by row and column counted from 1 (A1 is row 1, column
// 1). A cell holds the text the spreadsheet shows: a text typed as a plain
// decimal number ("0.10", "7", "-3.5e2") is stored as that number and shows
// in the general number format ("0.1"), as a spreadsheet does with typed
// input. The used range is the smallest rectangle holding every non-empty
// cell; an empty sheet's used range is A1 alone.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <map>
#include <set>
#include <vector>

namespace office {

constexpr int kMaxRows = 1048576;     // rows of an Office Open XML sheet
constexpr int kMaxColumns = 16384;    // columns of an Office Open XML sheet (XFD)
constexpr int kMaxCellChars = 32767;  // characters a cell of a sheet holds
// The memory the cells and texts that a reader keeps of one file may take
// (an estimate counted as they are read): a file that needs more is refused
// as soon as that shows, before the rest of it is read.
constexpr qint64 kMaxWorkbookBytes = 64LL * 1024 * 1024;

// The text a spreadsheet shows for a number in the general format: at most
// 15 significant digits, no trailing zeros ("0.1", "12", "1E+20").
QString GeneralNumberText(double value);
// True when `text` is what a spreadsheet takes as a number when it is typed
// into a cell: blanks around, an optional sign, digits with at most one
// decimal point, an optional exponent. Hexadecimal ("0x1F") is not a number.
bool ParseTypedNumber(const QString& text, double* value);

// "A", "Z", "AA" ... for column 1, 26, 27 ...; empty outside 1..kMaxColumns.
QString ColumnName(int column);
// Parses "B12" into row 12, column 2; false when it is no cell reference.
bool ParseCellReference(const QString& ref, int* row, int* column);

// The font of a styled cell.
struct CellFont {
  QString name;         // empty: the workbook's default font
  int size = 11;        // points
  unsigned colour = 0;  // COLORREF (0x00BBGGRR)
  bool bold = false;
  bool italic = false;
  bool strikeout = false;
  bool shadow = false;
  int script = 0;     // 0 normal, 1 superscript, 2 subscript
  int underline = 0;  // 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting
  bool operator==(const CellFont&) const = default;
};

enum class HAlign { General, Left, Centre, Right, Fill, Justify, CentreAcross, Distributed };
enum class VAlign { Bottom, Top, Centre, Justify, Distributed };

// One edge of a cell: its line (0 none, else the writer's line kind:
// 1 thin, 2 medium, 5 thick, 7 hair, ...) and its colour (COLORREF).
struct CellEdge {
  int line = 0;
  unsigned colour = 0;
  bool operator==(const CellEdge&) const = default;
};
enum class Edge { Left, Top, Right, Bottom };

// The number format that keeps typed input as text.
inline constexpr char16_t kTextNumberFormat[] = u"@";

// How a cell is shown besides its value. A default style is no style.
struct CellStyle {
  bool hasFont = false;  // else the workbook's default font
  CellFont font;
  HAlign horizontal = HAlign::General;
  VAlign vertical = VAlign::Bottom;
  QString numberFormat;  // empty: General
  CellEdge edges[4];     // by Edge
  bool IsDefault() const { return *this == CellStyle(); }
  bool IsText() const { return numberFormat == QStringView(kTextNumberFormat); }
  bool operator==(const CellStyle&) const = default;
};

// A rectangle of cells, rows and columns counted from 1, first <= last.
struct CellRange {
  int firstRow = 1;
  int firstColumn = 1;
  int lastRow = 1;
  int lastColumn = 1;
  int Rows() const { return lastRow - firstRow + 1; }
  int Columns() const { return lastColumn - firstColumn + 1; }
  qint64 Cells() const { return static_cast<qint64>(Rows()) * Columns(); }
  bool Contains(int row, int column) const {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  }
  bool Intersects(const CellRange& o) const {
    return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn && o.firstColumn <= lastColumn;
  }
  bool IsValid() const {
    return firstRow >= 1 && firstColumn >= 1 && lastRow <= kMaxRows && lastColumn <= kMaxColumns &&
           firstRow <= lastRow && firstColumn <= lastColumn;
  }
  bool operator==(const CellRange&) const = default;
};
// The range between two cell references ("A1", "Q8") in either order; false
// when one is no cell reference.
bool ParseCellRange(const QString& first, const QString& last, CellRange* out);
// Every cell of a sheet (A1 to XFD1048576).
constexpr CellRange kWholeSheet{1, 1, kMaxRows, kMaxColumns};
// Most cells one style operation may touch (a style is kept per cell).
constexpr qint64 kMaxStyledCells = 1 << 20;

struct CellValue {
  QString text;  // as the spreadsheet shows it; empty for a number in the general format
  bool numeric = false;
  double number = 0.0;  // when numeric
};

class Sheet {
 public:
  explicit Sheet(QString name = QString()) : name_(std::move(name)) {}

  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }

  // Types `text` into the cell (a plain number becomes a number, unless the
  // cell has the text number format); an empty text empties the cell. Rows
  // and columns outside the sheet are ignored.
  void SetText(int row, int column, const QString& text);
  // Stores a value read from a file, shown as `value.text`.
  void SetValue(int row, int column, const CellValue& value);
  // The text the cell shows.
  QString Text(int row, int column) const;
  const CellValue* Value(int row, int column) const;

  // Red font for columns A to Z of the row.
  void MarkRowRed(int row);
  bool IsRowRed(int row) const { return redRows_.count(row) != 0; }
  const std::set<int>& RedRows() const { return redRows_; }

  bool IsEmpty() const { return rows_.empty(); }
  int FirstRow() const { return IsEmpty() ? 1 : firstRow_; }
  int FirstColumn() const { return IsEmpty() ? 1 : firstColumn_; }
  int LastRow() const { return IsEmpty() ? 1 : lastRow_; }
  int LastColumn() const { return IsEmpty() ? 1 : lastColumn_; }
  int UsedRowCount() const { return LastRow() - FirstRow() + 1; }
  // The cell at (row, column) counted from the used range's top-left cell.
  QString UsedRangeText(int row, int column) const;

  // Rows in ascending order, each with its cells in ascending column order.
  const std::map<int, std::map<int, CellValue>>& Rows() const { return rows_; }

  // ---- styles, merged ranges, column widths ------------------------------------
  // Each sets one part of the style of every cell of the range, keeping the
  // other parts; false, and nothing changes, for a range that is not valid or
  // holds more than kMaxStyledCells cells. A cell whose number format is the
  // text format keeps typed numbers as texts (SetText).
  bool SetFont(const CellRange& range, const CellFont& font);
  bool SetAlignment(const CellRange& range, HAlign horizontal, VAlign vertical);
  bool SetNumberFormat(const CellRange& range, const QString& format);
  // One edge of every cell of the range that lies on `edge` of the range
  // (the left edge of its first column ...); with `inside` the lines
  // between its cells instead: between rows (Top or Bottom) or between
  // columns (Left or Right), drawn on both cells that meet there.
  bool SetEdges(const CellRange& range, Edge edge, bool inside, const CellEdge& line);
  // The cell's style; null for the default style.
  const CellStyle* Style(int row, int column) const;
  const std::map<int, std::map<int, CellStyle>>& Styles() const { return styles_; }

  // Merges the range (the merged ranges it overlaps are taken apart first);
  // a one-cell range is kept as merged but means nothing in a file. False for
  // a range that is not valid.
  bool Merge(const CellRange& range);
  // Takes apart every merged range that overlaps the range.
  void Unmerge(const CellRange& range);
  const std::vector<CellRange>& Merges() const { return merges_; }

  // Width in characters of the columns first to last (outside 1..kMaxColumns ignored).
  void SetColumnWidth(int firstColumn, int lastColumn, double characters);
  // Columns with a width of their own.
  const std::map<int, double>& ColumnWidths() const { return widths_; }

 private:
  void Extend(int row, int column);
  void Recompute();

  template <class Change>
  bool ChangeStyles(const CellRange& range, Change change);

  QString name_;
  std::map<int, std::map<int, CellValue>> rows_;
  std::map<int, std::map<int, CellStyle>> styles_;
  std::vector<CellRange> merges_;
  std::map<int, double> widths_;
  std::set<int> redRows_;
  int firstRow_ = 0, firstColumn_ = 0, lastRow_ = 0, lastColumn_ = 0;
};

struct Workbook {
  std::vector<Sheet> sheets;
  // Index (from 0) of the sheet with exactly that name, -1 when none.
  int FindSheet(const QString& name) const;
};

}  // namespace office

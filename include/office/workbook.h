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

  // Types `text` into the cell (a plain number becomes a number); an empty
  // text empties the cell. Rows and columns outside the sheet are ignored.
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

 private:
  void Extend(int row, int column);
  void Recompute();

  QString name_;
  std::map<int, std::map<int, CellValue>> rows_;
  std::set<int> redRows_;
  int firstRow_ = 0, firstColumn_ = 0, lastRow_ = 0, lastColumn_ = 0;
};

struct Workbook {
  std::vector<Sheet> sheets;
  // Index (from 0) of the sheet with exactly that name, -1 when none.
  int FindSheet(const QString& name) const;
};

}  // namespace office

// CExcelAutomation: the spreadsheet writer of the exports that lay out a
// sheet cell by cell (the fieldbus mapping exports, the fault-log export):
// start, add named sheets, choose a range, write texts into its cells, give
// the range a font, an alignment, a number format, merge it, size its
// columns, save, close. It keeps the shape of an automation session of a
// spreadsheet program, and writes through the office back-end: the workbook
// is held in memory and saved as an Office Open XML file.
//
//   CExcelAutomation xl;
//   if (!xl.StartExcel()) return;                 // told the user already
//   xl.AddSheet("Mapping");
//   xl.SelectRange("A1", "Q1");
//   xl.SetRangeAlignment(CExcelAutomation::PackAlignment(CExcelAutomation::kCentre, CExcelAutomation::kCentre));
//   xl.SetNumberFormat(CExcelAutomation::GetTextNumberFormat());
//   xl.SetCellText("Station", 1, 1);
//   QString error;
//   if (!xl.SaveAs("plan.xls", &error)) ...       // written as plan.xlsx
//   xl.Close();
//
// Cells are addressed by row and column from 1 within the current range:
// after AddSheet every cell of the sheet, after SelectRange the range chosen.
// Values are handed over as a spreadsheet takes typed input: a plain number
// becomes a number unless the cell has the text format ("@").
//
// Files: a name ending in ".xls" is written as ".xlsx" (the same base name),
// and so is any other name (".xlsx" appended); the save is atomic (a failed
// save leaves an existing file as it was) and replaces an existing file
// without a question. SavedPath() names the file written.
//
// User-interface thread only; one object serves one export from start to close.
#pragma once

#include <QString>
#include <memory>

#include "office/workbook.h"
#include "win/types.h"

// The font handed to SetRangeFont. The fields a spreadsheet takes as 16-bit
// values (size, the flags, underline) count with their low 16 bits.
struct tagExcelFont {
  QString name = QStringLiteral("Microsoft Sans Serif");
  int size = 12;
  int colour = 0;  // COLORREF
  int bold = 0;
  int italic = 0;
  int strikethrough = 0;
  int shadow = 0;
  int subscript = 0;
  int superscript = 0;
  short underline = -4142;  // the spreadsheet's "no underline"
};

class CExcelAutomation {
 public:
  // Alignment values of the spreadsheet (SetRangeAlignment packs the
  // horizontal one into the low and the vertical one into the high 16 bits).
  static constexpr int kCentre = -4108;
  static constexpr int kLeft = -4131;
  static constexpr int kRight = -4152;
  static constexpr int kTop = -4160;
  static constexpr int kBottom = -4107;
  static constexpr int kGeneral = 1;
  static constexpr int kFill = 5;
  static constexpr int kJustify = -4130;
  static constexpr int kCentreAcross = 7;
  static constexpr int kDistributed = -4117;
  // Underline values.
  static constexpr short kUnderlineNone = -4142;
  static constexpr short kUnderlineSingle = 2;
  static constexpr short kUnderlineDouble = -4119;
  static constexpr short kUnderlineSingleAccounting = 4;
  static constexpr short kUnderlineDoubleAccounting = 5;
  // Pixels of one character of column width.
  static constexpr double kPixelsPerCharacter = 8.08;
  // The language text shown when no workbook can be made.
  static constexpr int kStartFailedText = 1263;

  // `startFailureText`: the text shown when no workbook can be made; empty
  // shows language text kStartFailedText.
  explicit CExcelAutomation(QString startFailureText = QString());
  ~CExcelAutomation();  // closes
  CExcelAutomation(const CExcelAutomation&) = delete;
  CExcelAutomation& operator=(const CExcelAutomation&) = delete;

  // 1 with a new empty workbook; 0 (after an error box with the start
  // failure text) when this computer cannot write workbooks.
  int StartExcel();
  bool IsStarted() const { return book_ != nullptr; }
  // A new sheet, current from now on, and its every cell the current range.
  // A name a sheet cannot carry (empty, longer than 31 characters, one of
  // []:*?/\, or the name of another sheet) is refused: the sheet keeps a
  // "SheetN" name and false is returned.
  bool AddSheet(const QString& name);
  // The range between two cell references ("A1", "Q1") becomes current;
  // false (the range stays) for a reference that is no cell.
  bool SelectRange(const QString& firstCell, const QString& lastCell);
  // 1 written; 0 when the cell lies outside the current range (an error box
  // names it) or nothing is started.
  int SetCellText(const QString& text, int row, int column);
  void SetRangeFont(tagExcelFont font);
  // Horizontal alignment in the low, vertical in the high 16 bits; values
  // the spreadsheet does not know leave that alignment as it is.
  void SetRangeAlignment(int packed);
  // The alignment word of a horizontal and a vertical value.
  static constexpr int PackAlignment(int horizontal, int vertical) {
    return static_cast<int>((static_cast<unsigned>(vertical) << 16) | (static_cast<unsigned>(horizontal) & 0xFFFFu));
  }
  // 1: the cells other than the top-left one are emptied, then the range is
  // merged; 0: merged ranges in it are taken apart. A range of more than
  // office::kMaxStyledCells cells is refused with an error box.
  void MergeRange(int merge = 1);
  int GetRowCount() const;
  int GetColumnCount() const;
  void SetNumberFormat(const QString& format);
  // Every column the current range spans: pixels / kPixelsPerCharacter characters.
  void SetColumnWidth(int pixels);
  // Border indices, line styles and weights of the spreadsheet.
  static constexpr int kEdgeLeft = 7;
  static constexpr int kEdgeTop = 8;
  static constexpr int kEdgeBottom = 9;
  static constexpr int kEdgeRight = 10;
  static constexpr int kInsideVertical = 11;
  static constexpr int kInsideHorizontal = 12;
  static constexpr int kLineContinuous = 1;
  static constexpr int kLineNone = -4142;
  static constexpr int kWeightHairline = 1;
  static constexpr int kWeightThin = 2;
  static constexpr int kWeightMedium = -4138;
  static constexpr int kWeightThick = 4;
  // One border of the current range: `packed` holds the line style in its
  // low and the weight in its high 16 bits (PackAlignment packs the same
  // way). The inside lines of a range of one row (horizontal) or one column
  // (vertical) do not exist: nothing is drawn. Unknown indices are ignored.
  void SetRangeBorder(int index, int packed, COLORREF colour);
  // Saves the workbook (see Files above); false with a reason otherwise.
  bool SaveAs(const QString& path, QString* error = nullptr);
  // The file the last SaveAs wrote; empty before one succeeded.
  QString SavedPath() const { return path_; }
  // Ends the session: the workbook is dropped (unsaved changes are lost).
  void Close();

  // Whether `path` exists; with `folder` it must be a folder.
  static bool FindFileOrFolder(const QString& path, bool folder);
  // The text number format "@" (also copied to `out`).
  static QString GetTextNumberFormat(QString& out);
  static QString GetTextNumberFormat();
  // The file a SaveAs of `path` writes.
  static QString WrittenPathFor(const QString& path);

  // The workbook as written so far (null when not started).
  const office::Workbook* Book() const { return book_.get(); }
  const office::CellRange& CurrentRange() const { return range_; }

 private:
  office::Sheet* CurrentSheet();
  // The sheet cell of (row, column) of the current range; false outside it
  // or outside the sheet, after the box that names it.
  bool CellOf(int row, int column, int* sheetRow, int* sheetColumn);
  void Refuse(const QString& text) const;

  QString startFailureText_;
  std::unique_ptr<office::Workbook> book_;
  int sheet_ = -1;
  office::CellRange range_ = office::kWholeSheet;
  QString path_;
};

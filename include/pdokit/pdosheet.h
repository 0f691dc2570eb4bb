// The workbook sheet of a mapping export: a header with the drive counts and
// the column titles, one block of eight rows per drive (every receive entry
// on the OUT side, every transmit entry on the IN side, with the mapped code,
// its two words and the PLC address given to it) and a totals row. PLC
// addresses count on from the PLC Q and I bases: 4 for a 32-bit code, 2
// otherwise. The writer lays the sheet out cell by cell through
// CExcelAutomation; which sheet, which texts and which drives are the
// export's choice.
//
//   CPDOSheetWriter sheet(xl, texts, qBase, iBase);
//   sheet.WriteHeader(total, exported);
//   for (...) sheet.WriteDriveBlock(drive);
//   sheet.WriteFooter();
#pragma once

#include <QString>
#include <array>

class CExcelAutomation;
struct _PeerFun;

namespace pdokit {

constexpr int kBlockRows = 8;  // entries of a drive shown per side
constexpr int kFirstBlockRow = 8;
constexpr int kBlockStep = 9;    // one empty row between blocks
constexpr int kLastColumn = 17;  // Q

// One entry as the sheet shows it.
struct tagSheetEntry {
  bool mapped = false;
  QString number;      // the mapped code's number (when mapped)
  QString word1Param;  // numbers of the parameters that hold the words
  QString word2Param;
  int word1 = 0;
  int word2 = 0;
  int width = 16;  // of the mapped code: a 32-bit code takes 4 PLC addresses
};

// A mapping entry as the sheet shows it (null or without a code: not mapped).
tagSheetEntry SheetEntryOf(const _PeerFun* entry);

// One drive: rows k = 1..8 are receive / transmit PDO 1 entries 0..3, then
// PDO 2 entries 0..3.
struct tagSheetDrive {
  int number = 1;  // bus address
  std::array<tagSheetEntry, kBlockRows> out;
  std::array<tagSheetEntry, kBlockRows> in;
};

// The export's own texts.
struct tagSheetTexts {
  QString drivesTitle;         // A1
  QString exportedTitle;       // B1
  QString stationTitle;        // A4; column A of a block is it followed by the drive number
  QString parameterTitle;      // B4
  QString valueTitle;          // C4
  QString plcQTitle;           // J4
  QString plcITitle;           // Q4
  bool labelsRestart = false;  // rows 5..8 labelled "OUT 1".."OUT 4" again (else 5..8)
};

class CPDOSheetWriter {
 public:
  CPDOSheetWriter(CExcelAutomation& xl, tagSheetTexts texts, int plcQBase, int plcIBase);

  // Rows 1 to 6 and the column widths.
  void WriteHeader(int total, int exported);
  // The drive's block at the next free rows.
  void WriteDriveBlock(const tagSheetDrive& drive);
  // The totals row after the last block.
  void WriteFooter();

  int OutTotal() const { return outTotal_; }
  int InTotal() const { return inTotal_; }
  int QAddress() const { return qAddress_; }
  int IAddress() const { return iAddress_; }
  int NextBlockRow() const { return counter_ + kFirstBlockRow; }

  // The column widths in pixels, A to Q.
  static const std::array<int, kLastColumn>& ColumnPixels();

 private:
  void Select(int firstRow, int firstColumn, int lastRow, int lastColumn);
  void Centre();
  void HeaderFont();
  // A merged, centred range with its text.
  void MergedText(int firstRow, int column, int lastRow, const QString& text);
  // One centred cell.
  void CellText(int row, int column, const QString& text);

  CExcelAutomation& xl_;
  tagSheetTexts texts_;
  int qAddress_;
  int iAddress_;
  int counter_ = 0;
  int outTotal_ = 0;
  int inTotal_ = 0;
};

}  // namespace pdokit

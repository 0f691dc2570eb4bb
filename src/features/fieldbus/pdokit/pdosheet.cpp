/*
 * Writes the mapping export into a worksheet through Excel automation: a header, one block for
 * each drive, and a footer with totals. SheetEntryOf first reduces a mapping entry to the plain
 * values a block prints. The writer carries its row counter, PLC addresses and totals from block
 * to block, so drives must be written in the order their addresses should run, and the footer
 * after the last of them. Each step selects a range first, and the formatting and text calls that
 * follow act on that selection.
 */
#include "pdokit/pdosheet.h"

#include "office/excelautomation.h"
#include "office/workbook.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/paramrecords.h"
#include "paramcatalog/pdomapping.h"

namespace pdokit {

namespace {

constexpr int kCentred = CExcelAutomation::kCentre;
constexpr int kTitleRow = 1;
constexpr int kCountRow = 2;
constexpr int kHeadingRow = 4;
constexpr int kDeviceRow = 6;
constexpr int kHalf = 4;        // rows of PDO 1; PDO 2 below them
constexpr int kWideCode = 32;   // bits of a code that takes two PLC words
constexpr int kWideStep = 4;    // PLC addresses of a 32-bit code
constexpr int kNarrowStep = 2;  // and of any other
constexpr int kColA = 1, kColB = 2, kColC = 3, kColE = 5, kColF = 6, kColG = 7, kColH = 8, kColI = 9, kColJ = 10,
              kColL = 12, kColM = 13, kColN = 14, kColO = 15, kColP = 16, kColQ = 17;
const QString kNoCode = QStringLiteral("NULL");

// Row first, then column, the reverse of the text it builds: Cell(6, 3) is "C6".
QString Cell(int row, int column) { return office::ColumnName(column) + QString::number(row); }

QString WordText(const QString& parameter, int word) {
  return parameter + QStringLiteral(" : ") + pdo::FormatHex4(word);
}

}  // namespace

// A null or unmapped entry comes back with `mapped` false, which the block prints as NULL. A
// missing word parameter only leaves its name empty. The two words are copied as the entry holds
// them, not encoded again from the mapped code.
tagSheetEntry SheetEntryOf(const _PeerFun* entry) {
  tagSheetEntry out;
  if (!entry || !entry->mapped) return out;
  out.mapped = true;
  out.number = entry->mapped->number;
  out.word1Param = entry->mapCode ? entry->mapCode->number : QString();
  out.word2Param = entry->secondCode ? entry->secondCode->number : QString();
  out.word1 = entry->word1;
  out.word2 = entry->word2;
  out.width = entry->mapped->width;
  return out;
}

// Index 0 is column A, so column H, number 8, takes pixels[7] = 115. A change of kLastColumn needs
// a matching change here, as missing values would become zero widths.
const std::array<int, kLastColumn>& CPDOSheetWriter::ColumnPixels() {
  static const std::array<int, kLastColumn> pixels = {95, 190, 44, 40, 40, 55,  55,  115, 115,
                                                      80, 40,  40, 55, 55, 115, 115, 80};
  return pixels;
}

// The two bases are only the first addresses; qAddress_ and iAddress_ move on with each mapped
// entry and are not reset between drives.
CPDOSheetWriter::CPDOSheetWriter(CExcelAutomation& xl, tagSheetTexts texts, int plcQBase, int plcIBase)
    : xl_(xl), texts_(std::move(texts)), qAddress_(plcQBase), iAddress_(plcIBase) {}

void CPDOSheetWriter::Select(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  xl_.SelectRange(Cell(firstRow, firstColumn), Cell(lastRow, lastColumn));
}

void CPDOSheetWriter::Centre() { xl_.SetRangeAlignment(CExcelAutomation::PackAlignment(kCentred, kCentred)); }

void CPDOSheetWriter::HeaderFont() {
  tagExcelFont font;
  font.name = QStringLiteral("宋体");
  font.size = 12;
  font.bold = 1;
  font.shadow = 1;
  font.colour = 0;
  font.underline = CExcelAutomation::kUnderlineNone;
  xl_.SetRangeFont(font);
}

// Merges rows of a single column. The text goes to cell (1, 1) of the selection, which is the top
// cell of the merged range.
void CPDOSheetWriter::MergedText(int firstRow, int column, int lastRow, const QString& text) {
  Select(firstRow, column, lastRow, column);
  xl_.MergeRange(1);
  Centre();
  xl_.SetCellText(text, 1, 1);
}

void CPDOSheetWriter::CellText(int row, int column, const QString& text) {
  Select(row, column, row, column);
  Centre();
  xl_.SetCellText(text, 1, 1);
}

// `total` appears in the count row only, `exported` there and in the device row. Rows and columns
// given to SetCellText count from the selection, so each text must follow the call that selects
// its row.
void CPDOSheetWriter::WriteHeader(int total, int exported) {
  const auto titleRow = [this](int row) {
    Select(row, kColA, row, kLastColumn);
    xl_.MergeRange(0);
    Centre();
    // The text format is set before the texts are written, so that Excel takes them as text.
    xl_.SetNumberFormat(CExcelAutomation::GetTextNumberFormat());
    HeaderFont();
  };
  const auto plainRow = [this](int row) {
    Select(row, kColA, row, kLastColumn);
    Centre();
    xl_.MergeRange(0);
  };
  titleRow(kTitleRow);
  xl_.SetCellText(texts_.drivesTitle, 1, kColA);
  xl_.SetCellText(texts_.exportedTitle, 1, kColB);

  plainRow(kCountRow);
  xl_.SetCellText(QString::number(total), 1, kColA);
  xl_.SetCellText(QString::number(exported), 1, kColB);

  titleRow(kHeadingRow);
  xl_.SetCellText(texts_.stationTitle, 1, kColA);
  xl_.SetCellText(texts_.parameterTitle, 1, kColB);
  xl_.SetCellText(texts_.valueTitle, 1, kColC);
  xl_.SetCellText(texts_.plcQTitle, 1, kColJ);
  xl_.SetCellText(texts_.plcITitle, 1, kColQ);

  plainRow(kDeviceRow);
  xl_.SetCellText(QStringLiteral("The number of devices"), 1, kColB);
  xl_.SetCellText(QString::number(exported), 1, kColC);

  // Widths differ by column, so each is set through a one-cell selection. This moves the
  // selection, hence it comes after the header texts.
  for (int c = 1; c <= kLastColumn; ++c) {
    Select(kTitleRow, c, kTitleRow, c);
    xl_.SetColumnWidth(ColumnPixels()[static_cast<std::size_t>(c - 1)]);
  }
}

// Writes one drive at the current counter, its OUT entries in columns F to J and its IN entries in
// M to Q, then the merged cells spanning the block. drive.out and drive.in must hold at least
// kBlockRows entries.
void CPDOSheetWriter::WriteDriveBlock(const tagSheetDrive& drive) {
  const int r = counter_ + kFirstBlockRow;
  int outCount = 0;
  int inCount = 0;
  for (int k = 1; k <= kBlockRows; ++k) {
    const int row = r + k - 1;
    // With labelsRestart the second PDO counts from 1 again, so k = 5 is labelled 1; otherwise it
    // stays 5.
    const int label = texts_.labelsRestart && k > kHalf ? k - kHalf : k;
    const tagSheetEntry& out = drive.out[static_cast<std::size_t>(k - 1)];
    const tagSheetEntry& in = drive.in[static_cast<std::size_t>(k - 1)];
    CellText(row, kColF, QStringLiteral("OUT %1").arg(label));
    CellText(row, kColG, out.mapped ? out.number : kNoCode);
    if (out.mapped) {
      CellText(row, kColH, WordText(out.word1Param, out.word1));
      CellText(row, kColI, WordText(out.word2Param, out.word2));
      CellText(row, kColJ, QString::number(qAddress_));
      // The address is printed before it moves. From 256, a 32-bit code is shown at 256 and the
      // next entry at 260; if that one is 16-bit, the one after gets 262. An unmapped entry uses
      // up no address.
      qAddress_ += out.width == kWideCode ? kWideStep : kNarrowStep;
      ++outCount;
    }
    CellText(row, kColM, QStringLiteral("IN %1").arg(label));
    CellText(row, kColN, in.mapped ? in.number : kNoCode);
    if (in.mapped) {
      CellText(row, kColO, WordText(in.word1Param, in.word1));
      CellText(row, kColP, WordText(in.word2Param, in.word2));
      CellText(row, kColQ, QString::number(iAddress_));
      iAddress_ += in.width == kWideCode ? kWideStep : kNarrowStep;
      ++inCount;
    }
  }
  const QString d = QString::number(drive.number);
  MergedText(r, kColA, r + kBlockRows - 1, texts_.stationTitle + d);
  MergedText(r, kColB, r + kHalf - 1, QStringLiteral("NO.") + d + QStringLiteral(" IN (words)"));
  MergedText(r + kHalf, kColB, r + kBlockRows - 1, QStringLiteral("NO.") + d + QStringLiteral(" OUT (words)"));
  MergedText(r, kColC, r + kHalf - 1, QString::number(inCount));
  MergedText(r + kHalf, kColC, r + kBlockRows - 1, QString::number(outCount));
  MergedText(r, kColE, r + kBlockRows - 1, QStringLiteral("OUT"));
  MergedText(r, kColL, r + kBlockRows - 1, QStringLiteral("IN"));
  outTotal_ += outCount;
  inTotal_ += inCount;
  // kBlockStep must be no smaller than kBlockRows, or the next block would overwrite this one.
  counter_ += kBlockStep;
}

// The footer takes the row where the next block would start, with the totals under the PLC address
// columns J and Q. With no drives written it lands on kFirstBlockRow and shows zeros.
void CPDOSheetWriter::WriteFooter() {
  const int f = counter_ + kFirstBlockRow;
  Select(f, kColA, f, kLastColumn);
  xl_.MergeRange(0);
  HeaderFont();
  Centre();
  xl_.SetCellText(QStringLiteral("OUT: %1").arg(outTotal_), 1, kColJ);
  xl_.SetCellText(QStringLiteral("IN: %1").arg(inTotal_), 1, kColQ);
}

}  // namespace pdokit

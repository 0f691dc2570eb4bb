/*
 * Builds a workbook in memory and writes it out as .xlsx, through calls shaped like steering a
 * spreadsheet program. StartExcel creates the workbook, AddSheet appends a sheet and makes it
 * current, SelectRange picks the cells, and the text, font, alignment, border, merge and width
 * calls then act on that sheet and range until SaveAs writes the file. They share book_, sheet_
 * and range_, so the order of calls matters: without a current sheet, formatting calls do nothing
 * and SetCellText returns 0. Close drops the workbook, and with it whatever SaveAs has not
 * written.
 */
#include "office/excelautomation.h"

#include <QFileInfo>
#include <cstdint>

#include "log/log.h"
#include "office/officefiles.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

constexpr int kMaxSheetName = 31;  // characters a sheet name may have
const QString kSheetNameForbidden = QStringLiteral("[]:*?/\\");
// Shift that brings the upper half of a packed value down to where Low16 reads it.
constexpr int kHighHalf = 16;

// The low 16 bits of a value handed to the spreadsheet as a 16-bit number.
int Low16(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)); }

// An unknown value gives false and leaves *out untouched, so the caller keeps its default and can
// tell an unknown half from a set one.
bool HorizontalOf(int v, office::HAlign* out) {
  switch (v) {
    case CExcelAutomation::kGeneral: *out = office::HAlign::General; return true;
    case CExcelAutomation::kLeft: *out = office::HAlign::Left; return true;
    case CExcelAutomation::kCentre: *out = office::HAlign::Centre; return true;
    case CExcelAutomation::kRight: *out = office::HAlign::Right; return true;
    case CExcelAutomation::kFill: *out = office::HAlign::Fill; return true;
    case CExcelAutomation::kJustify: *out = office::HAlign::Justify; return true;
    case CExcelAutomation::kCentreAcross: *out = office::HAlign::CentreAcross; return true;
    case CExcelAutomation::kDistributed: *out = office::HAlign::Distributed; return true;
    default: return false;
  }
}

// kCentre, kJustify and kDistributed are known in both directions, kTop and kBottom only here. As
// in HorizontalOf, *out is left alone on false.
bool VerticalOf(int v, office::VAlign* out) {
  switch (v) {
    case CExcelAutomation::kBottom: *out = office::VAlign::Bottom; return true;
    case CExcelAutomation::kTop: *out = office::VAlign::Top; return true;
    case CExcelAutomation::kCentre: *out = office::VAlign::Centre; return true;
    case CExcelAutomation::kJustify: *out = office::VAlign::Justify; return true;
    case CExcelAutomation::kDistributed: *out = office::VAlign::Distributed; return true;
    default: return false;
  }
}

// Unknown values fall to 0 together with "no underline", so this conversion cannot fail.
int UnderlineOf(int v) {
  switch (v) {
    case CExcelAutomation::kUnderlineSingle: return 1;
    case CExcelAutomation::kUnderlineDouble: return 2;
    case CExcelAutomation::kUnderlineSingleAccounting: return 3;
    case CExcelAutomation::kUnderlineDoubleAccounting: return 4;
    default: return 0;
  }
}

}  // namespace

CExcelAutomation::CExcelAutomation(QString startFailureText) : startFailureText_(std::move(startFailureText)) {}

CExcelAutomation::~CExcelAutomation() { Close(); }

// The text goes through "%s" so that a percent sign inside it is not taken for a format.
void CExcelAutomation::Refuse(const QString& text) const {
  CLog::Instance()->Error("%s\n", text.toUtf8().constData());
  CMessageBoxService::Instance()->Show(nullptr, text, QString(), MB_OK | MB_ICONERROR);
}

// Returns 1 with a workbook that has no sheet yet, or 0 after a message box. Close runs first, so
// an earlier unsaved workbook is gone even when the start then fails.
int CExcelAutomation::StartExcel() {
  Close();
  if (!office::WorkbookBackendAvailable()) {
    if (startFailureText_.isEmpty()) {
      CMessageBoxService::Instance()->Show(nullptr, LanText(kStartFailedText), QString(), MB_OK | MB_ICONERROR,
                                           kStartFailedText);
    } else {
      CMessageBoxService::Instance()->Show(nullptr, startFailureText_, QString(), MB_OK | MB_ICONERROR);
    }
    return 0;
  }
  book_ = std::make_unique<office::Workbook>();
  // -1 stands for "no current sheet"; CurrentSheet gives null until AddSheet sets an index.
  sheet_ = -1;
  range_ = office::kWholeSheet;
  return 1;
}

// Points into the workbook's own sheet list, so each method asks afresh and keeps no pointer
// across calls; Close ends its life.
office::Sheet* CExcelAutomation::CurrentSheet() {
  if (!book_ || sheet_ < 0 || sheet_ >= static_cast<int>(book_->sheets.size())) return nullptr;
  return &book_->sheets[static_cast<std::size_t>(sheet_)];
}

// With a workbook open, a sheet is added whatever the name. False then means that a substitute
// name was used, not that the sheet is missing; without a workbook it means nothing was added.
bool CExcelAutomation::AddSheet(const QString& name) {
  if (!book_) return false;
  bool allowed = !name.isEmpty() && name.size() <= kMaxSheetName && book_->FindSheet(name) < 0;
  for (QChar c : name) allowed = allowed && !kSheetNameForbidden.contains(c);
  QString kept = name;
  if (!allowed) {
    // Starts at the sheet count plus one and moves past names in use: with "Sheet2" as the sole
    // sheet, n starts at 2, is taken, and "Sheet3" results.
    int n = static_cast<int>(book_->sheets.size()) + 1;
    while (book_->FindSheet(QStringLiteral("Sheet%1").arg(n)) >= 0) ++n;
    kept = QStringLiteral("Sheet%1").arg(n);
    CLog::Instance()->Error("sheet name \"%s\" is not allowed; the sheet is named %s\n", name.toUtf8().constData(),
                            kept.toUtf8().constData());
  }
  book_->sheets.emplace_back(kept);
  sheet_ = static_cast<int>(book_->sheets.size()) - 1;
  // A range selected on the previous sheet does not carry over to the new one.
  range_ = office::kWholeSheet;
  return allowed;
}

// Parses into a local, so a bad cell name leaves the previous range in force. It also fails while
// there is no current sheet.
bool CExcelAutomation::SelectRange(const QString& firstCell, const QString& lastCell) {
  office::CellRange range;
  if (!CurrentSheet() || !office::ParseCellRange(firstCell, lastCell, &range)) {
    CLog::Instance()->Error("no range %s:%s\n", firstCell.toUtf8().constData(), lastCell.toUtf8().constData());
    return false;
  }
  range_ = range;
  return true;
}

int CExcelAutomation::GetRowCount() const { return range_.Rows(); }
int CExcelAutomation::GetColumnCount() const { return range_.Columns(); }

// Turns a 1-based position within the range into one on the sheet: in B2:C3, (2,2) becomes row
// 2+2-1 = 3 and column 3, cell C3. The upper bounds are those of the range, the lower bound is the
// sheet's edge, so (0,1) there reaches B1, while in A1:A1 it is refused.
bool CExcelAutomation::CellOf(int row, int column, int* sheetRow, int* sheetColumn) {
  const int rows = GetRowCount();
  const int columns = GetColumnCount();
  const int r = range_.firstRow + row - 1;
  const int c = range_.firstColumn + column - 1;
  if (row > rows || column > columns || r < 1 || c < 1) {
    // The box says that the first pair lies beyond the range's size, the second pair, and that
    // setting the cell failed; row and column therefore appear twice.
    Refuse(QStringLiteral("由于(%1,%2)已经超过了(%3,%4)的范围,所以在(%5,%6)设置失败!")
               .arg(row)
               .arg(column)
               .arg(rows)
               .arg(columns)
               .arg(row)
               .arg(column));
    return false;
  }
  *sheetRow = r;
  *sheetColumn = c;
  return true;
}

// Both failures return 0, but a missing sheet is silent while a position refused by CellOf shows a
// box.
int CExcelAutomation::SetCellText(const QString& text, int row, int column) {
  office::Sheet* sheet = CurrentSheet();
  if (!sheet) return 0;
  int r = 0, c = 0;
  if (!CellOf(row, column, &r, &c)) return 0;
  sheet->SetText(r, c, text);
  return 1;
}

void CExcelAutomation::SetRangeFont(tagExcelFont font) {
  office::Sheet* sheet = CurrentSheet();
  if (!sheet) return;
  office::CellFont f;
  f.name = font.name;
  // Size and flags count with their low 16 bits: 0x10000 + 14 is size 14, a flag of 0x10000 is off
  // and 0x10001 is on. The colour is taken whole.
  f.size = Low16(font.size);
  f.colour = static_cast<unsigned>(font.colour);
  f.bold = Low16(font.bold) != 0;
  f.italic = Low16(font.italic) != 0;
  f.strikeout = Low16(font.strikethrough) != 0;
  f.shadow = Low16(font.shadow) != 0;
  // Superscript is set after subscript, and either clears the other.
  f.script = Low16(font.superscript) != 0 ? 1 : (Low16(font.subscript) != 0 ? 2 : 0);
  f.underline = UnderlineOf(font.underline);
  if (!sheet->SetFont(range_, f)) CLog::Instance()->Error("font of a range of %lld cells refused\n", range_.Cells());
}

// The low half of packed is the horizontal alignment, the high half the vertical one. One unknown
// half is logged and the other still applied; with both unknown the range stays as it is.
void CExcelAutomation::SetRangeAlignment(int packed) {
  office::Sheet* sheet = CurrentSheet();
  if (!sheet) return;
  const int horizontal = Low16(packed);
  const int vertical = Low16(packed >> kHighHalf);
  office::HAlign h = office::HAlign::General;
  office::VAlign v = office::VAlign::Bottom;
  const bool hKnown = HorizontalOf(horizontal, &h);
  const bool vKnown = VerticalOf(vertical, &v);
  if (!hKnown || !vKnown) CLog::Instance()->Error("alignment %d/%d not known\n", horizontal, vertical);
  if (!hKnown && !vKnown) return;
  // The loop below visits each cell, so the size is checked before anything changes.
  if (range_.Cells() > office::kMaxStyledCells) {
    CLog::Instance()->Error("alignment of a range of %lld cells refused\n", range_.Cells());
    return;
  }
  // Each cell keeps the part that was not known.
  for (int r = range_.firstRow; r <= range_.lastRow; ++r) {
    for (int c = range_.firstColumn; c <= range_.lastColumn; ++c) {
      // A cell without a style counts as General and Bottom for the part that is kept.
      const office::CellStyle* s = sheet->Style(r, c);
      const office::HAlign hh = hKnown ? h : (s ? s->horizontal : office::HAlign::General);
      const office::VAlign vv = vKnown ? v : (s ? s->vertical : office::VAlign::Bottom);
      sheet->SetAlignment({r, c, r, c}, hh, vv);
    }
  }
}

// Just the value 1 merges; any other value takes merges in the range apart.
void CExcelAutomation::MergeRange(int merge) {
  office::Sheet* sheet = CurrentSheet();
  if (!sheet) return;
  if (merge != 1) {
    sheet->Unmerge(range_);
    return;
  }
  // Checked before the texts are emptied, so a refused merge loses none.
  if (range_.Cells() > office::kMaxStyledCells) {
    Refuse(
        QStringLiteral("The range of %1 x %2 cells is too large to merge.").arg(range_.Rows()).arg(range_.Columns()));
    return;
  }
  const int rows = GetRowCount();
  const int columns = GetColumnCount();
  // Empties all but the top-left cell: row 1 from column 2, then the other rows in full. In a
  // range of 3 rows and 2 columns that is 1 + 4 = 5 cells; in a single cell neither loop runs.
  for (int c = 2; c <= columns; ++c) SetCellText(QString(), 1, c);
  for (int r = 2; r <= rows; ++r) {
    for (int c = 1; c <= columns; ++c) SetCellText(QString(), r, c);
  }
  sheet->Merge(range_);
}

void CExcelAutomation::SetNumberFormat(const QString& format) {
  office::Sheet* sheet = CurrentSheet();
  if (sheet && !sheet->SetNumberFormat(range_, format))
    CLog::Instance()->Error("number format of a range of %lld cells refused\n", range_.Cells());
}

// The low half of packed is the line style, the high half its weight. Style 0 and kLineNone set a
// default CellEdge; any other style becomes a continuous line whose kind depends on the weight
// alone.
void CExcelAutomation::SetRangeBorder(int index, int packed, COLORREF colour) {
  office::Sheet* sheet = CurrentSheet();
  if (!sheet) return;
  const int style = static_cast<short>(packed & 0xFFFF);
  const int weight = static_cast<short>((static_cast<unsigned>(packed) >> 16) & 0xFFFF);
  office::CellEdge line;
  if (style != kLineNone && style != 0) {
    // The writer's line kinds of a continuous line by weight.
    line.line = weight == kWeightHairline ? 7 : weight == kWeightMedium ? 2 : weight == kWeightThick ? 5 : 1;
    line.colour = colour;
  }
  bool ok = true;
  switch (index) {
    case kEdgeLeft: ok = sheet->SetEdges(range_, office::Edge::Left, false, line); break;
    case kEdgeTop: ok = sheet->SetEdges(range_, office::Edge::Top, false, line); break;
    case kEdgeBottom: ok = sheet->SetEdges(range_, office::Edge::Bottom, false, line); break;
    case kEdgeRight: ok = sheet->SetEdges(range_, office::Edge::Right, false, line); break;
    // Inner lines are asked for as left or top edges, with the third argument true instead of
    // false.
    case kInsideVertical: ok = sheet->SetEdges(range_, office::Edge::Left, true, line); break;
    case kInsideHorizontal: ok = sheet->SetEdges(range_, office::Edge::Top, true, line); break;
    default: return;
  }
  if (!ok) CLog::Instance()->Error("border of a range of %lld cells refused\n", range_.Cells());
}

// Acts on whole columns, whatever rows the range has, and converts pixels to characters: 80 pixels
// become about 9.90.
void CExcelAutomation::SetColumnWidth(int pixels) {
  office::Sheet* sheet = CurrentSheet();
  if (!sheet) return;
  sheet->SetColumnWidth(range_.firstColumn, range_.lastColumn, pixels / kPixelsPerCharacter);
}

// WorkbookPathFor leaves a .csv name as it is, but the content written is xlsx, so "plan.csv"
// becomes "plan.csv.xlsx".
QString CExcelAutomation::WrittenPathFor(const QString& path) {
  const QString written = office::WorkbookPathFor(path);
  return written.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? written : written + QStringLiteral(".xlsx");
}

// path_ changes after a successful write and not before, so a failed save keeps the path of the
// last good one. error may be null.
bool CExcelAutomation::SaveAs(const QString& path, QString* error) {
  if (!book_) {
    if (error) *error = QStringLiteral("%1: no workbook is open").arg(path);
    return false;
  }
  // The added sheet stays in the open workbook, as the current one, even if the write fails.
  if (book_->sheets.empty()) {  // a workbook holds at least one sheet
    book_->sheets.emplace_back(QStringLiteral("Sheet1"));
    sheet_ = 0;
  }
  const QString target = WrittenPathFor(path);
  QString why;
  if (!office::WriteXlsxFile(target, *book_, &why)) {
    CLog::Instance()->Error("%s\n", why.toUtf8().constData());
    if (error) *error = why;
    return false;
  }
  path_ = target;
  return true;
}

// Can be called repeatedly. path_ is kept, so the last saved path outlives the workbook.
void CExcelAutomation::Close() {
  book_.reset();
  sheet_ = -1;
  range_ = office::kWholeSheet;
}

// With folder false, an existing folder counts as found too.
bool CExcelAutomation::FindFileOrFolder(const QString& path, bool folder) {
  const QFileInfo info(path);
  return info.exists() && (!folder || info.isDir());
}

QString CExcelAutomation::GetTextNumberFormat(QString& out) {
  out = GetTextNumberFormat();
  return out;
}

QString CExcelAutomation::GetTextNumberFormat() { return QString::fromUtf16(office::kTextNumberFormat); }

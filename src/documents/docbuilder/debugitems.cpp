// What each report item prints.
#include "docbuilder/debugprinter.h"
#include "docbuilder/mswordprinter.h"
#include "textbank/lanservices.h"

namespace {

constexpr int kLeft = 0;
constexpr int kCentred = 1;
constexpr int kTitleSize = 17;
constexpr int kFirstSize = 16;
constexpr int kSecondSize = 15;
constexpr int kTextSize = 14;
constexpr int kCodeColumns = 4;
constexpr int kCodeTitles[kCodeColumns] = {343, 344, 345, 346};  // code, name, value, range

// Any other level prints no caption at all.
void Caption(CWordAutomation& w, enTitalType level, const QString& caption) {
  if (level == TitalFirst) w.WriteParagraph(caption, kFirstSize, kLeft);
  if (level == TitalSecond) w.WriteParagraph(caption, kSecondSize, kLeft);
}

// Relies on the cursor standing in the cell to fill, and leaves it in the next one. Cells
// therefore have to be written row by row from the left, without skipping one.
void Cell(CWordAutomation& w, const QString& text) {
  w.TypeText(text);
  w.MoveCursor(CWordAutomation::MoveRight);
}

// After the last cell: once more right and once down, out of the table.
void LeaveTable(CWordAutomation& w) {
  w.MoveCursor(CWordAutomation::MoveRight);
  w.MoveCursor(CWordAutomation::MoveDown);
}

}  // namespace

void CDebugInfo::Print(CMSWordPrinter* printer) { printer->Automation().WriteParagraph(m_strTital, kFirstSize, kLeft); }

void CTital::Print(CMSWordPrinter* printer) { printer->Automation().WriteParagraph(m_strTital, kTitleSize, kCentred); }

void CPageHeaderInfo::Print(CMSWordPrinter* printer) { printer->Automation().WritePageHeader(m_strPageHeader); }

void CPageFooterInfo::Print(CMSWordPrinter* printer) { printer->Automation().WritePageFooter(m_strPageFooter); }

// Both subject levels share this; they differ only in the caption size, while the text below keeps
// kTextSize.
void CSubjectInfo::PrintSubject(CMSWordPrinter* printer, int captionSize) {
  CWordAutomation& w = printer->Automation();
  w.WriteParagraph(m_strCaption, captionSize, kLeft);
  w.WriteIndentedParagraph(m_strText, kTextSize, kLeft);
}

void CFirstSubject::Print(CMSWordPrinter* printer) { PrintSubject(printer, kFirstSize); }

void CSecondSubject::Print(CMSWordPrinter* printer) { PrintSubject(printer, kSecondSize); }

void CTable::Print(CMSWordPrinter* printer) {
  CWordAutomation& w = printer->Automation();
  Caption(w, m_level, m_strCaption);
  // The extra row holds the column titles: three codes make a table of 4 by 4, filled by sixteen
  // calls of Cell.
  w.AddTable(static_cast<int>(m_codes.size()) + 1, kCodeColumns);
  for (int t : kCodeTitles) Cell(w, LanText(t));
  // Each code must write exactly kCodeColumns cells, an empty text included, or the later rows
  // would shift sideways.
  for (const CFunCode& c : m_codes) {
    Cell(w, c.number);
    Cell(w, c.name);
    // The value is cut to a whole number before it is formatted by the rules of its own code.
    Cell(w, FormatFunCodeValue(static_cast<int>(c.GetCurValue()), c));
    Cell(w, c.rangeText);
  }
  LeaveTable(w);
}

void COneCloumnTable::Print(CMSWordPrinter* printer) {
  CWordAutomation& w = printer->Automation();
  w.WriteParagraph(m_strTital, kSecondSize, kLeft);
  // No lines: a table of no rows is refused and printing goes on.
  w.AddTable(static_cast<int>(m_lines.size()), 1);
  // With one column, each move to the right lands in the next row, so the lines fill the table
  // from top to bottom.
  for (const QString& line : m_lines) Cell(w, line);
  LeaveTable(w);
}

void CImageDebugInfo::Print(CMSWordPrinter* printer) {
  CWordAutomation& w = printer->Automation();
  // The caption comes first, so it stands above the picture; the picture is passed on by its path.
  Caption(w, m_level, m_strCaption);
  w.InsertPicture(m_strImagePath);
}

// The workbook session of CMSExcelHelper: one workbook opened or created in
// memory, its sheets found or added, cells written and read, and the session
// ended with or without saving.
//
// Cells are addressed from the top-left cell of a sheet's used range, as the
// spreadsheet's automation does; every sheet this class writes has text in
// A1, so there a (row, column) is the plain sheet address.
#include "office/officefiles.h"
#include "office/workbook.h"
#include "sheetbridge/msexcelhelper.h"

namespace {

// 0 not yet asked, 1 present, 2 absent; asked once per process.
int g_hasWorkbookBackend = 0;
// The one sheet of a new workbook.
const char kNewWorkbookSheet[] = "Sheet1";

}  // namespace

CMSExcelHelper::CMSExcelHelper() = default;
CMSExcelHelper::~CMSExcelHelper() = default;

int CMSExcelHelper::CheckHasExcel() {
  if (g_hasWorkbookBackend == 0) g_hasWorkbookBackend = office::WorkbookBackendAvailable() ? 1 : 2;
  return g_hasWorkbookBackend == 1 ? 1 : 0;
}

int CMSExcelHelper::OpenWorkbook(const QString& path) {
  if (!CheckHasExcel()) return 0;
  auto book = std::make_unique<office::Workbook>();
  if (!office::ReadWorkbookFile(office::ExistingWorkbookPath(path), book.get(), nullptr)) return -1;
  book_ = std::move(book);
  filePath_ = path;
  bound_ = true;
  created_ = false;
  return 1;
}

int CMSExcelHelper::CreateWorkbook(const QString& path) {
  if (!CheckHasExcel()) return 0;
  const QString written = office::WorkbookPathFor(path);
  if (!office::CanCreateFileAt(written, nullptr)) return 0;
  book_ = std::make_unique<office::Workbook>();
  book_->sheets.emplace_back(QString::fromLatin1(kNewWorkbookSheet));  // a new workbook's one sheet
  filePath_ = written;
  bound_ = true;
  created_ = true;
  return 1;
}

int CMSExcelHelper::SaveAndQuit() {
  if (!bound_) return -1;
  // A new workbook's own sheet that nothing was written to is left out once
  // the workbook has a sheet of its own: an empty "Sheet1" beside the
  // device's sheet tells the reader nothing.
  if (created_ && book_->sheets.size() > 1) {
    std::erase_if(book_->sheets, [](const office::Sheet& sheet) {
      return sheet.Name() == QLatin1String(kNewWorkbookSheet) && sheet.IsEmpty();
    });
  }
  const bool saved = office::WriteWorkbookFile(filePath_, *book_, nullptr);
  QuitWithoutSaving();
  return saved ? 0 : -1;
}

void CMSExcelHelper::QuitWithoutSaving() {
  book_.reset();
  filePath_.clear();
  bound_ = false;
  created_ = false;
}

int CMSExcelHelper::FindSheet(const QString& name) {
  sheetNames_.clear();
  if (!bound_) return -1;
  for (size_t i = 0; i < book_->sheets.size(); ++i) {
    sheetNames_.append(book_->sheets[i].Name());
    if (book_->sheets[i].Name() == name) return static_cast<int>(i) + 1;
  }
  return -1;
}

int CMSExcelHelper::FindOrAddSheet(const QString& name) {
  const int found = FindSheet(name);
  if (found > 0 || !bound_) return found;
  // A new sheet goes before the active one, the first: it becomes sheet 1.
  book_->sheets.insert(book_->sheets.begin(), office::Sheet(name));
  return 1;
}

int CMSExcelHelper::SetCellText(int sheet, int column, int row, const QString& text) {
  if (!bound_ || sheet < 1 || sheet > static_cast<int>(book_->sheets.size())) return 0;
  office::Sheet& s = book_->sheets[static_cast<size_t>(sheet) - 1];
  s.SetText(s.FirstRow() + row - 1, s.FirstColumn() + column - 1, text);
  return 0;
}

int CMSExcelHelper::SetRowTexts(int sheet, int row, const std::vector<QString>& texts) {
  if (!bound_ || sheet < 1 || sheet > static_cast<int>(book_->sheets.size())) return 0;
  office::Sheet& s = book_->sheets[static_cast<size_t>(sheet) - 1];
  const int r = s.FirstRow() + row - 1, c = s.FirstColumn();
  for (size_t i = 0; i < texts.size(); ++i) s.SetText(r, c + static_cast<int>(i), texts[i]);
  return 0;
}

int CMSExcelHelper::MarkRowRed(int sheet, int row) {
  if (!bound_ || sheet < 1 || sheet > static_cast<int>(book_->sheets.size())) return 0;
  book_->sheets[static_cast<size_t>(sheet) - 1].MarkRowRed(row);
  return 0;
}

int CMSExcelHelper::GetCellText(const QString& sheetName, int column, int row, QString& out) {
  const int index = FindSheet(sheetName);
  if (index < 1) return -1;
  out = book_->sheets[static_cast<size_t>(index) - 1].UsedRangeText(row, column);
  return 0;
}

int CMSExcelHelper::GetColumnTexts(const QString& sheetName, int firstRow, int column, std::vector<QString>& out) {
  const int index = FindSheet(sheetName);
  if (index < 1) return 0;
  const office::Sheet& s = book_->sheets[static_cast<size_t>(index) - 1];
  for (int row = firstRow; row <= s.UsedRowCount(); ++row) out.push_back(s.UsedRangeText(row, column));
  return 0;
}

int CMSExcelHelper::GetFirstSheetColumn(int column, std::vector<QString>& out) {
  if (!bound_ || book_->sheets.empty()) return -1;
  const office::Sheet& s = book_->sheets.front();
  for (int row = 1; row <= s.UsedRowCount(); ++row) out.push_back(s.UsedRangeText(row, column));
  return 0;
}

// Reading legacy .xls (BIFF) workbooks through FreeXL.
#include <freexl.h>

#include <QFile>

#include "office/officefiles.h"
#include "readbudget.h"
#include "xlscheck.h"

namespace office {

namespace {

// Closes the workbook on each return path of ReadXlsFile, so the early returns need no cleanup; a
// null handle is left alone.
struct XlsHandle {
  const void* handle = nullptr;
  ~XlsHandle() {
    if (handle) freexl_close(handle);
  }
};

}  // namespace

// Leaves `out` without sheets on each failure: it is cleared at the start and again where a sheet
// already stored would remain. `error` may be null, `out` may not.
bool ReadXlsFile(const QString& path, Workbook* out, QString* error) {
  out->sheets.clear();
  // FreeXL reads only what the structure check passed (see xlscheck.h).
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
      return false;
    }
    // The size is tested before readAll, so a file over the limit is refused without being loaded.
    const QString why = file.size() > kMaxXlsFileBytes
                            ? QStringLiteral("the file is larger than %1 MB").arg(kMaxXlsFileBytes / (1024 * 1024))
                            : CheckXlsStructure(file.readAll());
    if (!why.isEmpty()) {
      if (error) *error = QStringLiteral("%1: not a readable .xls workbook: %2").arg(path, why);
      return false;
    }
  }
  XlsHandle xls;
  // Held in a variable because freexl_open takes a bare pointer into these bytes.
  const QByteArray native = QFile::encodeName(path);
  if (freexl_open(native.constData(), &xls.handle) != FREEXL_OK) {
    if (error) *error = QStringLiteral("%1: not a readable .xls workbook").arg(path);
    return false;
  }
  unsigned int sheetCount = 0;
  if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) {
    if (error) *error = QStringLiteral("%1: the workbook's sheets cannot be read").arg(path);
    return false;
  }
  CReadBudget budget;
  for (unsigned int s = 0; s < sheetCount; ++s) {
    const char* name = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The order matters: the dimensions and the cell values below are those of the sheet selected
    // last.
    if (freexl_get_worksheet_name(xls.handle, static_cast<unsigned short>(s), &name) != FREEXL_OK ||
        freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(s)) != FREEXL_OK ||
        freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK) {
      out->sheets.clear();
      if (error) *error = QStringLiteral("%1: sheet %2 cannot be read").arg(path).arg(s + 1);
      return false;
    }
    Sheet sheet(QString::fromUtf8(name ? name : ""));
    for (unsigned int r = 0; r < rows && r < static_cast<unsigned>(kMaxRows); ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue cell;
        // A cell FreeXL cannot deliver stays empty and does not end the read.
        if (freexl_get_cell_value(xls.handle, r, c, &cell) != FREEXL_OK) continue;
        CellValue value;
        switch (cell.type) {
          case FREEXL_CELL_INT:
            value.numeric = true;
            value.number = cell.value.int_value;
            break;
          case FREEXL_CELL_DOUBLE:
            value.numeric = true;
            value.number = cell.value.double_value;
            break;
          // FreeXL hands dates and times over as text already, so they are stored like strings,
          // with `numeric` left false.
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            value.text = QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "");
            break;
          // This continues the column loop, not the switch: an empty cell is neither stored nor
          // charged to the budget.
          default: continue;
        }
        // Charged before the cell is stored. A text over the limit ends the test before TakeCell,
        // which is why the message below tests the length again to tell the two refusals apart.
        // Numbers pass with a text size of 0.
        if (value.text.size() > kMaxCellChars || !budget.TakeCell(value.text.size())) {
          out->sheets.clear();
          if (error)
            *error = value.text.size() > kMaxCellChars
                         ? QStringLiteral("%1: a text is longer than a cell holds").arg(path)
                         : budget.Refusal(path);
          return false;
        }
        // FreeXL counts rows and columns from 0, Sheet from 1: r = 0, c = 0 is stored at row 1,
        // column 1.
        sheet.SetValue(static_cast<int>(r) + 1, c + 1, value);
      }
    }
    out->sheets.push_back(std::move(sheet));
  }
  if (out->sheets.empty()) {
    if (error) *error = QStringLiteral("%1: the workbook has no sheet").arg(path);
    return false;
  }
  return true;
}

}  // namespace office

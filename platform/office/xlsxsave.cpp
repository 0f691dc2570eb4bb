// Writing .xlsx through libxlsxwriter, and writing a sheet as CSV.
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

#include "office/officefiles.h"
#include "win/atomicsave.h"
#include "win/codepage.h"

namespace office {

namespace {

constexpr lxw_color_t kRedFont = 0xFF0000;  // RGB of the red rows' font

}  // namespace

bool WriteXlsxFile(const QString& path, const Workbook& book, QString* error) {
  // The writer writes the held temporary by its name.
  win::CAtomicSave save(path);
  if (!save.Open(error)) return false;
  const QByteArray nativeTemp = QFile::encodeName(save.TemporaryPath());
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;  // rows streamed to the file, texts inline
  lxw_workbook* wb = workbook_new_opt(nativeTemp.constData(), &options);
  if (!wb) {
    if (error) *error = QStringLiteral("%1: cannot create the workbook").arg(path);
    return false;
  }
  lxw_format* red = workbook_add_format(wb);
  format_set_font_color(red, kRedFont);

  bool ok = true;
  QString why;
  std::vector<QByteArray> keep;  // names stay alive until the workbook is closed
  for (const Sheet& sheet : book.sheets) {
    keep.push_back(sheet.Name().toUtf8());
    lxw_worksheet* ws = workbook_add_worksheet(wb, keep.back().isEmpty() ? nullptr : keep.back().constData());
    if (!ws) {
      ok = false;
      why = QStringLiteral("sheet name \"%1\" is not allowed").arg(sheet.Name());
      break;
    }
    // Rows go out in ascending order (the writer keeps one row in memory at a
    // time); a red row gets the red font as its row format first, so that its
    // empty cells are red too without one element per cell.
    std::set<int> rows = sheet.RedRows();
    for (const auto& entry : sheet.Rows()) rows.insert(entry.first);
    for (int row : rows) {
      const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
      const bool isRed = sheet.IsRowRed(row);
      if (isRed) worksheet_set_row(ws, r, LXW_DEF_ROW_HEIGHT, red);
      auto cells = sheet.Rows().find(row);
      if (cells == sheet.Rows().end()) continue;
      for (const auto& [column, value] : cells->second) {
        const lxw_col_t c = static_cast<lxw_col_t>(column - 1);
        lxw_format* fmt = isRed ? red : nullptr;
        lxw_error e = value.numeric ? worksheet_write_number(ws, r, c, value.number, fmt)
                                    : worksheet_write_string(ws, r, c, value.text.toUtf8().constData(), fmt);
        if (e != LXW_NO_ERROR) {
          ok = false;
          why = QString::fromUtf8(lxw_strerror(e));
          break;
        }
      }
      if (!ok) break;
    }
    if (!ok) break;
  }
  const lxw_error closed = workbook_close(wb);
  if (ok && closed != LXW_NO_ERROR) {
    ok = false;
    why = QString::fromUtf8(lxw_strerror(closed));
  }
  if (!ok) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, why);
    return false;  // the save's temporary goes with it
  }
  return save.Commit(error);
}

bool WriteCsvWorkbookFile(const QString& path, const Workbook& book, QString* error) {
  QByteArray bytes;
  if (!book.sheets.empty()) {
    const Sheet& sheet = book.sheets.front();
    for (int row = 1; row <= (sheet.IsEmpty() ? 0 : sheet.LastRow()); ++row) {
      QString line;
      for (int column = 1; column <= sheet.LastColumn(); ++column) {
        if (column > 1) line += u',';
        QString cell = sheet.Text(row, column);
        if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r')) {
          cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
          cell = u'"' + cell + u'"';
        }
        line += cell;
      }
      line += QStringLiteral("\r\n");
      bytes += win::UnicodeToAnsi(line);
    }
  }
  return SaveBytesAtomically(path, bytes, error);
}

bool WriteWorkbookFile(const QString& path, const Workbook& book, QString* error) {
  if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) return WriteCsvWorkbookFile(path, book, error);
  return WriteXlsxFile(path, book, error);
}

}  // namespace office

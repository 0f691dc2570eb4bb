// Writing .xlsx through libxlsxwriter, and writing a sheet as CSV.
#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "office/officefiles.h"
#include "win/codepage.h"

namespace office {

namespace {

constexpr lxw_color_t kRedFont = 0xFF0000;  // RGB of the red rows' font
constexpr int kRedLastColumn = 26;          // red rows: columns A to Z

}  // namespace

bool WriteXlsxFile(const QString& path, const Workbook& book, QString* error) {
  const QString temporary = TemporaryPathBeside(path);
  const QByteArray nativeTemp = QFile::encodeName(temporary);
  const QByteArray tmpdir = QFile::encodeName(QFileInfo(temporary).absolutePath());
  lxw_workbook_options options = {};
  options.constant_memory = LXW_FALSE;
  options.tmpdir = const_cast<char*>(tmpdir.constData());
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
    for (const auto& [row, cells] : sheet.Rows()) {
      const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
      const bool isRed = sheet.IsRowRed(row);
      for (const auto& [column, value] : cells) {
        const lxw_col_t c = static_cast<lxw_col_t>(column - 1);
        lxw_format* fmt = isRed && column <= kRedLastColumn ? red : nullptr;
        lxw_error e = value.numeric ? worksheet_write_number(ws, r, c, value.number, fmt)
                                    : worksheet_write_string(ws, r, c, value.text.toUtf8().constData(), fmt);
        if (e != LXW_NO_ERROR) {
          ok = false;
          why = QString::fromUtf8(lxw_strerror(e));
          break;
        }
      }
      if (!ok) break;
      if (isRed) {
        for (int column = 1; column <= kRedLastColumn; ++column) {
          if (!cells.count(column)) worksheet_write_blank(ws, r, static_cast<lxw_col_t>(column - 1), red);
        }
      }
    }
    if (!ok) break;
    for (int row : sheet.RedRows()) {
      if (sheet.Rows().count(row)) continue;
      for (int column = 1; column <= kRedLastColumn; ++column) {
        worksheet_write_blank(ws, static_cast<lxw_row_t>(row - 1), static_cast<lxw_col_t>(column - 1), red);
      }
    }
  }
  const lxw_error closed = workbook_close(wb);
  if (ok && closed != LXW_NO_ERROR) {
    ok = false;
    why = QString::fromUtf8(lxw_strerror(closed));
  }
  if (!ok) {
    QFile::remove(temporary);
    if (error) *error = QStringLiteral("%1: %2").arg(path, why);
    return false;
  }
  return ReplaceWithTemporary(temporary, path, error);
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

// Writing .xlsx through libxlsxwriter (values, styles, merged ranges and
// column widths), and writing a sheet as CSV.
#include <xlsxwriter.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <map>
#include <set>

#include "office/officefiles.h"
#include "win/atomicsave.h"
#include "win/cnumber.h"
#include "win/codepage.h"
#include "xlsxformats.h"

namespace office {

namespace {

// Free heap the C library keeps at the top of the heap before it returns it
// to the system (bytes).
constexpr int kHeapTrimThreshold = 16 * 1024 * 1024;

// The package writer sets up and frees a compressor (a few hundred kilobytes
// of buffers) for every part of the package. With the C library's default
// threshold each free hands those pages back to the system and the next part
// takes them again, zero-filled: about a quarter of a workbook's writing
// time. The process keeps that much free heap instead, set once.
void KeepCompressorHeap() {
#if defined(__GLIBC__)
  static const bool kept = mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold) == 1;
  (void)kept;
#endif
}

}  // namespace

bool WriteXlsxFile(const QString& path, const Workbook& book, QString* error) {
  // libxlsxwriter prints numbers and widths with the C library's printf: with
  // '.' whatever the user's locale says.
  const win::CNumericScope numbers;
  // The writer writes the held temporary by its name.
  win::CAtomicSave save(path);
  if (!save.Open(error)) return false;
  const QByteArray nativeTemp = QFile::encodeName(save.TemporaryPath());
  KeepCompressorHeap();
  lxw_workbook_options options = {};
  // Rows streamed to the file, texts inline; merged ranges need the whole
  // sheet in memory.
  options.constant_memory = HasMergedRanges(book) ? LXW_FALSE : LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(nativeTemp.constData(), &options);
  if (!wb) {
    if (error) *error = QStringLiteral("%1: cannot create the workbook").arg(path);
    return false;
  }
  CXlsxFormats formats(wb);

  bool ok = true;
  QString why;
  QByteArray utf8;
  QStringEncoder toUtf8(QStringEncoder::Utf8);
  std::vector<QByteArray> keep;  // names stay alive until the workbook is closed
  for (const Sheet& sheet : book.sheets) {
    keep.push_back(sheet.Name().toUtf8());
    lxw_worksheet* ws = workbook_add_worksheet(wb, keep.back().isEmpty() ? nullptr : keep.back().constData());
    if (!ws) {
      ok = false;
      why = QStringLiteral("sheet name \"%1\" is not allowed").arg(sheet.Name());
      break;
    }
    if (!WriteSheetLayout(ws, sheet, formats, &why)) {
      ok = false;
      break;
    }
    // Rows go out in ascending order (the writer keeps one row in memory at a
    // time); a red row gets the red font as its row format first, so that its
    // empty cells are red too without one element per cell. A styled cell
    // without a value is written blank in its style.
    std::set<int> rows = sheet.RedRows();
    for (const auto& entry : sheet.Rows()) rows.insert(entry.first);
    for (const auto& entry : sheet.Styles()) rows.insert(entry.first);
    for (int row : rows) {
      const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
      const bool isRed = sheet.IsRowRed(row);
      if (isRed) worksheet_set_row(ws, r, LXW_DEF_ROW_HEIGHT, formats.Get(nullptr, true));
      const auto write = [&](int column, const CellValue* value) {
        const lxw_col_t c = static_cast<lxw_col_t>(column - 1);
        lxw_format* fmt = formats.Get(sheet.Style(row, column), isRed);
        lxw_error e = LXW_NO_ERROR;
        if (!value) {
          e = worksheet_write_blank(ws, r, c, fmt);
        } else if (value->numeric) {
          e = worksheet_write_number(ws, r, c, value->number, fmt);
        } else {
          // One buffer for every text of the sheet (the writer copies what it is given).
          utf8.resize(toUtf8.requiredSpace(value->text.size()));
          char* end = toUtf8.appendToBuffer(utf8.data(), value->text);
          utf8.truncate(static_cast<qsizetype>(end - utf8.data()));
          e = worksheet_write_string(ws, r, c, utf8.constData(), fmt);
        }
        if (e != LXW_NO_ERROR) {
          ok = false;
          why = QString::fromUtf8(lxw_strerror(e));
        }
        return ok;
      };
      const auto cells = sheet.Rows().find(row);
      const auto styled = sheet.Styles().find(row);
      if (styled == sheet.Styles().end()) {
        // The common row: its cells in column order, no styles to merge in.
        if (cells != sheet.Rows().end()) {
          for (const auto& [column, value] : cells->second) {
            if (!write(column, &value)) break;
          }
        }
      } else {
        std::set<int> columns;
        if (cells != sheet.Rows().end())
          for (const auto& cell : cells->second) columns.insert(cell.first);
        for (const auto& cell : styled->second) columns.insert(cell.first);
        for (int column : columns) {
          if (!write(column, sheet.Value(row, column))) break;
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

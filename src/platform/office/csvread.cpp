// Reading a CSV text file as a one-sheet workbook, and choosing a reader by
// a file's content.
#include <QFile>
#include <QFileInfo>

#include "office/officefiles.h"
#include "readbudget.h"
#include "win/codepage.h"

namespace office {

namespace {

constexpr qint64 kMaxCsvBytes = 64LL * 1024 * 1024;  // larger text files are refused

QString TrimBlanks(const QString& cell) {
  int b = 0, e = cell.size();
  while (b < e && (cell[b] == u' ' || cell[b] == u'\t')) ++b;
  while (e > b && (cell[e - 1] == u' ' || cell[e - 1] == u'\t')) --e;
  return cell.mid(b, e - b);
}

}  // namespace

WorkbookFormat SniffWorkbookFormat(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return WorkbookFormat::Unknown;
  const QByteArray head = f.read(8);
  if (head.startsWith("PK\x03\x04")) return WorkbookFormat::Xlsx;
  if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return WorkbookFormat::Xls;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) return WorkbookFormat::Csv;
  return WorkbookFormat::Unknown;
}

bool ReadCsvWorkbookFile(const QString& path, Workbook* out, QString* error) {
  out->sheets.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("%1: %2").arg(path, f.errorString());
    return false;
  }
  if (f.size() > kMaxCsvBytes) {
    if (error) *error = QStringLiteral("%1: the file is too large").arg(path);
    return false;
  }
  const QString text = win::DecodeText(f.readAll());
  Sheet sheet(QFileInfo(path).completeBaseName());
  int row = 1, column = 1;
  QString cell;
  bool quoted = false, wasQuoted = false;
  CReadBudget budget;
  bool refused = false;
  // A cell beyond the sheet's last row or column refuses the file at once (an
  // empty one too: a file of nothing but commas is not read for seconds).
  QString beyond;
  auto endCell = [&] {
    if (row > kMaxRows || column > kMaxColumns) {
      if (beyond.isEmpty()) {
        beyond = row > kMaxRows
                     ? QStringLiteral("%1: the file has more rows than a sheet holds (%2)").arg(path).arg(kMaxRows)
                     : QStringLiteral("%1: row %2 has more cells than a sheet holds (%3)")
                           .arg(path)
                           .arg(row)
                           .arg(kMaxColumns);
      }
      refused = true;
      return;
    }
    const QString value = wasQuoted ? cell : TrimBlanks(cell);
    if (!value.isEmpty()) {
      if (!budget.TakeCell(value.size())) refused = true;
      if (wasQuoted) {
        sheet.SetValue(row, column, CellValue{value, false, 0.0});
      } else {
        sheet.SetText(row, column, value);
      }
    }
    cell.clear();
    wasQuoted = false;
    ++column;
  };
  for (int i = 0; i < text.size(); ++i) {
    if (refused) {
      if (error) *error = beyond.isEmpty() ? budget.Refusal(path) : beyond;
      return false;
    }
    if (cell.size() > kMaxCellChars) {
      if (error) *error = QStringLiteral("%1: a text is longer than a cell holds").arg(path);
      return false;
    }
    const QChar ch = text[i];
    if (quoted) {
      if (ch == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          cell += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += ch;
      }
    } else if (ch == u'"' && TrimBlanks(cell).isEmpty()) {
      quoted = wasQuoted = true;
      cell.clear();
    } else if (ch == u',') {
      endCell();
    } else if (ch == u'\r' || ch == u'\n') {
      if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      endCell();
      ++row;
      column = 1;
    } else {
      cell += ch;
    }
  }
  if (!cell.isEmpty() || column > 1) endCell();
  if (refused) {
    if (error) *error = beyond.isEmpty() ? budget.Refusal(path) : beyond;
    return false;
  }
  out->sheets.push_back(std::move(sheet));
  return true;
}

bool ReadWorkbookFile(const QString& path, Workbook* out, QString* error) {
  out->sheets.clear();
  if (!QFileInfo(path).isFile()) {
    if (error) *error = QStringLiteral("%1: no such file").arg(path);
    return false;
  }
  switch (SniffWorkbookFormat(path)) {
    case WorkbookFormat::Xlsx: return ReadXlsxFile(path, out, error);
    case WorkbookFormat::Xls: return ReadXlsFile(path, out, error);
    case WorkbookFormat::Csv: return ReadCsvWorkbookFile(path, out, error);
    case WorkbookFormat::Unknown: break;
  }
  if (error) *error = QStringLiteral("%1: not a workbook (.xlsx, .xls or .csv)").arg(path);
  return false;
}

}  // namespace office

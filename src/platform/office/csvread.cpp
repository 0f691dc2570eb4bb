// Reading a CSV text file as a one-sheet workbook, and choosing a reader by
// a file's content.
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <memory>

#include "office/officefiles.h"
#include "readbudget.h"
#include "win/codepage.h"

namespace office {

namespace {

constexpr qint64 kMaxCsvBytes = 64LL * 1024 * 1024;  // larger text files are refused
// Bytes read and decoded at a time: the file is never held whole, so a file
// is refused at the first limit it passes, having read little beyond it.
constexpr qint64 kChunkBytes = 256 * 1024;
constexpr int kUtf8MaxExtraBytes = 3;  // continuation bytes of one UTF-8 sequence at most
// In GBK no byte below this is the second byte of a character: a chunk may
// end after such a byte (a comma, a line end, a digit) without cutting one.
constexpr unsigned char kGbkTrailLowest = 0x40;

QString TrimBlanks(const QString& cell) {
  int b = 0, e = cell.size();
  while (b < e && (cell[b] == u' ' || cell[b] == u'\t')) ++b;
  while (e > b && (cell[e - 1] == u' ' || cell[e - 1] == u'\t')) --e;
  return cell.mid(b, e - b);
}

// The cells of a CSV text fed in pieces, into one sheet: quoted cells with
// doubled quotes, blanks trimmed around unquoted ones, CR LF, CR or LF
// ending a row. A cell beyond the sheet's last row or column, a text longer
// than a cell holds or more cells than the memory bound takes refuses the
// file at once: nothing after it is read.
class CCsvCells {
 public:
  CCsvCells(const QString& path, const QString& sheetName) : path_(path), sheet_(sheetName) {}

  // False once the file is refused (the reason in Refusal()).
  bool Feed(const QString& text) {
    for (const QChar ch : text) {
      if (!Take(ch)) return false;
    }
    return true;
  }
  // The end of the text: its last cell.
  bool Finish() {
    if (quoteSeen_) {
      quoteSeen_ = false;
      quoted_ = false;
    }
    if (!cell_.isEmpty() || column_ > 1) EndCell();
    return !refused_;
  }
  const QString& Refusal() const { return refusal_; }
  Sheet TakeSheet() { return std::move(sheet_); }

 private:
  bool Take(QChar ch) {
    if (skipLf_) {
      skipLf_ = false;
      if (ch == u'\n') return !refused_;  // the LF of a CR LF
    }
    if (refused_) return false;
    if (cell_.size() > kMaxCellChars)
      return Refuse(QStringLiteral("%1: a text is longer than a cell holds").arg(path_));
    if (quoteSeen_) {
      // A quote inside a quoted cell: doubled it is one quote, else it closes the cell.
      quoteSeen_ = false;
      if (ch == u'"') {
        cell_ += u'"';
        return true;
      }
      quoted_ = false;
    }
    if (quoted_) {
      if (ch == u'"') quoteSeen_ = true;
      else cell_ += ch;
    } else if (ch == u'"' && TrimBlanks(cell_).isEmpty()) {
      quoted_ = wasQuoted_ = true;
      cell_.clear();
    } else if (ch == u',') {
      EndCell();
    } else if (ch == u'\r' || ch == u'\n') {
      skipLf_ = ch == u'\r';
      EndCell();
      ++row_;
      column_ = 1;
    } else {
      cell_ += ch;
    }
    return !refused_;
  }

  // A cell beyond the sheet's last row or column refuses the file at once (an
  // empty one too: a file of nothing but commas is not read for seconds).
  void EndCell() {
    if (refused_) return;
    if (row_ > kMaxRows || column_ > kMaxColumns) {
      Refuse(row_ > kMaxRows
                 ? QStringLiteral("%1: the file has more rows than a sheet holds (%2)").arg(path_).arg(kMaxRows)
                 : QStringLiteral("%1: row %2 has more cells than a sheet holds (%3)")
                       .arg(path_)
                       .arg(row_)
                       .arg(kMaxColumns));
      return;
    }
    const QString value = wasQuoted_ ? cell_ : TrimBlanks(cell_);
    if (!value.isEmpty()) {
      if (!budget_.TakeCell(value.size())) {
        Refuse(budget_.Refusal(path_));
        return;
      }
      if (wasQuoted_) {
        sheet_.SetValue(row_, column_, CellValue{value, false, 0.0});
      } else {
        sheet_.SetText(row_, column_, value);
      }
    }
    cell_.clear();
    wasQuoted_ = false;
    ++column_;
  }

  bool Refuse(const QString& why) {
    if (!refused_) refusal_ = why;
    refused_ = true;
    return false;
  }

  const QString path_;
  Sheet sheet_;
  CReadBudget budget_;
  int row_ = 1;
  int column_ = 1;
  QString cell_;
  bool quoted_ = false;
  bool wasQuoted_ = false;
  bool quoteSeen_ = false;  // a quote inside a quoted cell, the next character not yet seen
  bool skipLf_ = false;     // a CR ended the row: an LF right after it belongs to it
  bool refused_ = false;
  QString refusal_;
};

enum class ReadResult { kRead, kRefused, kNotUtf8 };

// Reads the file from its start as UTF-8 (a BOM skipped) chunk by chunk into
// `cells`; kNotUtf8 at the first byte that is no UTF-8, leaving the rest unread.
ReadResult ReadAsUtf8(QFile& f, CCsvCells& cells, QString* error) {
  QByteArray pending;
  bool first = true;
  for (;;) {
    const QByteArray chunk = f.read(kChunkBytes);
    if (chunk.isEmpty() && f.error() != QFileDevice::NoError) {
      if (error) *error = QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
      return ReadResult::kRefused;
    }
    pending += chunk;
    if (first && pending.size() >= 3) {
      if (pending.startsWith("\xEF\xBB\xBF")) pending.remove(0, 3);
      first = false;
    }
    if (chunk.isEmpty()) {
      if (first && QByteArray("\xEF\xBB\xBF").startsWith(pending) && !pending.isEmpty()) {
        // A file of a cut BOM only: no UTF-8.
        return ReadResult::kNotUtf8;
      }
      const qsizetype valid =
          win::ValidUtf8Prefix(reinterpret_cast<const unsigned char*>(pending.constData()), pending.size());
      if (valid != pending.size()) return ReadResult::kNotUtf8;  // invalid, or cut at the end
      if (!cells.Feed(QString::fromUtf8(pending)) || !cells.Finish()) {
        if (error) *error = cells.Refusal();
        return ReadResult::kRefused;
      }
      return ReadResult::kRead;
    }
    if (first) continue;  // fewer than three bytes yet: the BOM is not decided
    const qsizetype valid =
        win::ValidUtf8Prefix(reinterpret_cast<const unsigned char*>(pending.constData()), pending.size());
    if (valid < 0) return ReadResult::kNotUtf8;
    if (pending.size() - valid > kUtf8MaxExtraBytes) return ReadResult::kNotUtf8;
    if (!cells.Feed(QString::fromUtf8(pending.constData(), valid))) {
      if (error) *error = cells.Refusal();
      return ReadResult::kRefused;
    }
    pending.remove(0, valid);
  }
}

// Reads the file from its start as GBK chunk by chunk into `cells`; each
// piece decoded ends after a byte that cannot be the second of a character.
ReadResult ReadAsGbk(QFile& f, CCsvCells& cells, QString* error) {
  QByteArray pending;
  for (;;) {
    const QByteArray chunk = f.read(kChunkBytes);
    if (chunk.isEmpty() && f.error() != QFileDevice::NoError) {
      if (error) *error = QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
      return ReadResult::kRefused;
    }
    pending += chunk;
    if (chunk.isEmpty()) {
      if (!cells.Feed(win::AnsiToUnicode(pending)) || !cells.Finish()) {
        if (error) *error = cells.Refusal();
        return ReadResult::kRefused;
      }
      return ReadResult::kRead;
    }
    qsizetype cut = pending.size();
    while (cut > 0 && static_cast<unsigned char>(pending[cut - 1]) >= kGbkTrailLowest) --cut;
    // A piece with no such byte at all is one text far longer than a cell
    // holds: decoded whole, the cell's bound refuses it.
    if (cut == 0) cut = pending.size();
    if (!cells.Feed(win::AnsiToUnicode(pending.constData(), cut))) {
      if (error) *error = cells.Refusal();
      return ReadResult::kRefused;
    }
    pending.remove(0, cut);
  }
}

// Reads a UTF-16 file (after its byte-order mark) chunk by chunk into
// `cells`; a byte sequence that is no UTF-16 (an unpaired surrogate, an odd
// last byte) refuses the file.
ReadResult ReadAsUtf16(QFile& f, QStringDecoder::Encoding encoding, CCsvCells& cells, QString* error) {
  QStringDecoder decoder(encoding);
  const auto notUtf16 = [&] {
    if (error) *error = QStringLiteral("%1: the file is marked as UTF-16 but is not").arg(f.fileName());
    return ReadResult::kRefused;
  };
  for (;;) {
    const QByteArray chunk = f.read(kChunkBytes);
    if (chunk.isEmpty() && f.error() != QFileDevice::NoError) {
      if (error) *error = QStringLiteral("%1: %2").arg(f.fileName(), f.errorString());
      return ReadResult::kRefused;
    }
    if (chunk.isEmpty()) {
      if (decoder.hasError()) return notUtf16();
      const QString rest = decoder(QByteArray());
      if (decoder.hasError()) return notUtf16();
      if (!cells.Feed(rest) || !cells.Finish()) {
        if (error) *error = cells.Refusal();
        return ReadResult::kRefused;
      }
      return ReadResult::kRead;
    }
    const QString text = decoder(chunk);
    if (decoder.hasError()) return notUtf16();
    if (!cells.Feed(text)) {
      if (error) *error = cells.Refusal();
      return ReadResult::kRefused;
    }
  }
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

// A file with a UTF-16 byte-order mark (little or big endian) is UTF-16.
// Otherwise the text is UTF-8 when the whole file is (as win::DecodeText decides),
// otherwise GBK: it is read as UTF-8 first and, at the first byte that is
// none, read again from its start as GBK. Either way it is read in chunks and
// each is taken into the sheet at once, so a file is refused at the first
// row, column, cell or memory limit it passes, not after it was read whole.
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
  const QString name = QFileInfo(path).completeBaseName();
  auto cells = std::make_unique<CCsvCells>(path, name);
  // A UTF-16 file is known by its byte-order mark.
  const QByteArray mark = f.peek(2);
  const bool utf16 = mark == "\xFF\xFE" || mark == "\xFE\xFF";
  if (utf16) f.skip(2);
  ReadResult result =
      utf16 ? ReadAsUtf16(f, mark == "\xFF\xFE" ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, *cells, error)
            : ReadAsUtf8(f, *cells, error);
  if (result == ReadResult::kNotUtf8) {
    cells = std::make_unique<CCsvCells>(path, name);  // what the UTF-8 reading took goes
    if (!f.seek(0)) {
      if (error) *error = QStringLiteral("%1: %2").arg(path, f.errorString());
      return false;
    }
    result = ReadAsGbk(f, *cells, error);
  }
  if (result != ReadResult::kRead) return false;
  out->sheets.push_back(cells->TakeSheet());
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

// What a workbook reader keeps of a file, counted against kMaxWorkbookBytes
// as it reads: a cell in a sheet's map, a row, a text, a list entry. The
// figures are what each costs on the heap (the node, the string's block).
#pragma once

#include <QString>

#include "office/workbook.h"

namespace office {

class CReadBudget {
 public:
  static constexpr qint64 kCellBytes = 96;   // a cell's node in its row's map
  static constexpr qint64 kRowBytes = 96;    // a row's node and its map
  static constexpr qint64 kTextBytes = 32;   // a text's block without its characters
  static constexpr qint64 kEntryBytes = 64;  // an entry of a list a reader keeps (styles, relationships)

  explicit CReadBudget(qint64 limit = kMaxWorkbookBytes) : limit_(limit) {}

  // Counts `bytes`; false once the bound is passed (and from then on).
  bool Take(qint64 bytes) {
    used_ += bytes;
    return used_ <= limit_;
  }
  bool TakeText(qsizetype chars) { return Take(kTextBytes + 2 * static_cast<qint64>(chars)); }
  // A cell with a text of its own (a shared text is counted once, where it is kept).
  bool TakeCell(qsizetype ownChars) { return Take(kCellBytes + (ownChars > 0 ? kTextBytes + 2 * ownChars : 0)); }
  bool Exceeded() const { return used_ > limit_; }
  QString Refusal(const QString& path) const {
    return QStringLiteral("%1: the workbook needs more than %2 MB of memory; it is not read")
        .arg(path)
        .arg(limit_ / (1024 * 1024));
  }

 private:
  qint64 limit_;
  qint64 used_ = 0;
};

}  // namespace office

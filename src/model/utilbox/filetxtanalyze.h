// CFileTxtAnalyze: reads plain-text tables (one record per line, fields
// separated by a character, normally the blank) into lines and fields.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

#include "utilbox/iutilbox.h"

class CFileTxtAnalyze {
 public:
  CFileTxtAnalyze() = default;
  virtual ~CFileTxtAnalyze() = default;

  // What a table file can hold; past it the file is refused whole.
  static constexpr qint64 kMaxTableBytes = 4LL * 1024 * 1024;
  static constexpr qsizetype kMaxLineChars = 4096;
  static constexpr qsizetype kMaxLines = 100000;

  // Appends the file's lines up to (not including) its first empty line or
  // its end. False (and `lines` as it was) when the file cannot be opened,
  // is larger than kMaxTableBytes, or a line before the first empty one is
  // longer than kMaxLineChars or beyond kMaxLines.
  bool ReadLines(const QString& path, QStringList& lines) const;

  // Appends the non-empty pieces of `line` between separators.
  void SplitLine(const QString& line, QStringList& pieces, QChar separator) const;

  // ReadLines, then one tagTxtFileLine per line with its blank-separated fields.
  bool ReadTable(const QString& path, std::vector<tagTxtFileLine>& table) const;
};

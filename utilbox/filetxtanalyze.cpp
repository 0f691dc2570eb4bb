/*
 * Reads a text file into rows of fields, ReadTable passing the lines of ReadLines through
 * SplitLine, which cuts them at spaces; results are appended to what the caller's containers
 * already hold.
 */
#include "filetxtanalyze.h"

#include "utilbox/textfile.h"

// An empty line ends the reading, so text below the first blank line is not returned.
bool CFileTxtAnalyze::ReadLines(const QString& path, QStringList& lines) const {
  CTextFile file;
  if (!file.Open(path, false)) return false;
  QString line;
  while (file.ReadString(line) && !line.isEmpty()) lines.append(line);
  return true;
}

void CFileTxtAnalyze::SplitLine(const QString& line, QStringList& pieces, QChar separator) const {
  if (line.isEmpty()) return;
  // Doubled separators give no empty piece: "a  b" cut at spaces is two pieces, not three.
  pieces.append(line.split(separator, Qt::SkipEmptyParts));
}

bool CFileTxtAnalyze::ReadTable(const QString& path, std::vector<tagTxtFileLine>& table) const {
  QStringList lines;
  if (!ReadLines(path, lines)) return false;
  table.reserve(table.size() + static_cast<std::size_t>(lines.size()));
  for (const QString& line : lines) {
    tagTxtFileLine rec;
    SplitLine(line, rec.fields, QChar(' '));
    table.push_back(std::move(rec));
  }
  return true;
}

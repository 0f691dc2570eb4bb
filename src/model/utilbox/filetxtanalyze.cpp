/*
 * Turns a text table on disk into lines and each line into fields. ReadTable takes its lines from
 * ReadLines and passes them through SplitLine one by one; the methods keep nothing between calls
 * and append to what the caller already holds.
 */
#include "filetxtanalyze.h"

#include <QFile>
#include <algorithm>

#include "log/log.h"
#include "win/codepage.h"
#include "win/paths.h"

bool CFileTxtAnalyze::ReadLines(const QString& path, QStringList& lines) const {
  QFile file(win::ResolvePath(path));
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  if (file.size() > kMaxTableBytes) {
    CLog::Instance()->Error(QString("text table %1 is larger than %2 bytes; not read").arg(path).arg(kMaxTableBytes));
    return false;
  }
  // The size is asked for a second time here, so the cap is applied again: a file that grew since
  // the check cannot bring in more than kMaxTableBytes.
  const QString text = win::DecodeText(file.read(std::min<qint64>(file.size(), kMaxTableBytes)));
  // The lines are taken one at a time, each bounded, into a list of our own:
  // a refused file leaves `lines` as it was.
  QStringList read;
  qsizetype pos = 0;
  while (pos < text.size()) {
    qsizetype end = text.indexOf(u'\n', pos);
    const qsizetype next = end < 0 ? text.size() : end + 1;
    if (end < 0) end = text.size();
    qsizetype len = end - pos;
    // For "ab\r\n" end is 3, so len drops from 3 to 2 while next is 4. A line holding just "\r"
    // becomes empty and ends the table.
    if (len > 0 && text.at(end - 1) == u'\r') --len;
    if (len == 0) break;  // the first empty line ends the table
    if (len > kMaxLineChars || read.size() >= kMaxLines) {
      CLog::Instance()->Error(QString("text table %1 has a line longer than %2 characters or more than %3 lines; "
                                      "not read")
                                  .arg(path)
                                  .arg(kMaxLineChars)
                                  .arg(kMaxLines));
      return false;
    }
    read.append(text.mid(pos, len));
    pos = next;
  }
  lines.append(read);
  return true;
}

void CFileTxtAnalyze::SplitLine(const QString& line, QStringList& pieces, QChar separator) const {
  if (line.isEmpty()) return;
  pieces.append(line.split(separator, Qt::SkipEmptyParts));
}

bool CFileTxtAnalyze::ReadTable(const QString& path, std::vector<tagTxtFileLine>& table) const {
  QStringList lines;
  if (!ReadLines(path, lines)) return false;
  table.reserve(table.size() + static_cast<std::size_t>(lines.size()));
  for (const QString& line : lines) {
    tagTxtFileLine rec;
    // A line of blanks alone is not empty, so it still gives a record, one with no fields.
    SplitLine(line, rec.fields, QChar(' '));
    table.push_back(std::move(rec));
  }
  return true;
}

/*
 * Derives file paths from a device's definition path and parses the oscilloscope application
 * table. The path functions work on the text alone and accept both kinds of separator;
 * ReadOscAppConfig resolves the path, splits the decoded text into tokens and groups them in
 * fours. Oversized or incomplete content is logged and reduced where possible instead of failing
 * the read.
 */
#include "definitionfiles.h"

#include <QFile>
#include <QFileInfo>

#include "log/log.h"
#include "numtext.h"
#include "win/codepage.h"
#include "win/paths.h"

namespace definitionfiles {

namespace {

constexpr qint64 kMaxOscAppBytes = 1 << 20;  // the table is a few kilobytes
constexpr int kMaxTokenChars = 254;          // longer tokens are cut
constexpr int kTokensPerRecord = 4;
constexpr int kMaxOscAppRecords = 4096;

// Searches strictly below `before`, so passing the position of one separator finds the one
// preceding it; -1 when there is none.
qsizetype LastSeparator(const QString& path, qsizetype before) {
  for (qsizetype i = std::min(before, path.size()) - 1; i >= 0; --i)
    if (path[i] == '\\' || path[i] == '/') return i;
  return -1;
}

}  // namespace

QString Base(const QString& definitionPath) {
  const qsizetype dot = definitionPath.lastIndexOf('.');
  // Only a dot of the file name starts an extension ("FuncCodeInf 1.0\FunCodeInf" has none).
  if (dot < 0 || dot < LastSeparator(definitionPath, definitionPath.size())) return definitionPath;
  return definitionPath.left(dot);
}

QString OscAppConfigPath(const QString& definitionPath) {
  const qsizetype fileSep = LastSeparator(definitionPath, definitionPath.size());
  const qsizetype folderSep = fileSep < 0 ? -1 : LastSeparator(definitionPath, fileSep);
  if (folderSep < 0) return "OscAppConfig.cfg";  // no folder above the file's folder: the current one
  // Reuses the separator found in the path, so its style is kept. For "C:\A\B\FunCodeInf.xml" the
  // separators are at 6 and 4, giving "C:\A" + "\" + the file name.
  return definitionPath.left(folderSep) + definitionPath[folderSep] + "OscAppConfig.cfg";
}

bool ReadOscAppConfig(const QString& path, std::vector<tagOscAppConfig>& out) {
  out.clear();
  const QString file = win::ResolvePath(path);
  if (!QFileInfo(file).isFile()) {
    CLog::Instance()->Debug("oscilloscope application table %s is not present", qUtf8Printable(file));
    return true;
  }
  QFile f(file);
  // The size is tested before anything is read, so an oversized file is never loaded into memory.
  if (f.size() > kMaxOscAppBytes || !f.open(QIODevice::ReadOnly)) {
    CLog::Instance()->Error("oscilloscope application table %s cannot be read (larger than %lld bytes or not readable)",
                            qUtf8Printable(file), kMaxOscAppBytes);
    return false;
  }
  const QString text = win::DecodeText(f.read(f.size()));
  QStringList tokens;
  qsizetype i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i].isSpace()) ++i;
    const qsizetype start = i;
    while (i < text.size() && !text[i].isSpace()) ++i;
    // Reached when only whitespace was left at the end of the text; no empty token is added.
    if (i == start) break;
    if (i - start > kMaxTokenChars)
      CLog::Instance()->Error("oscilloscope application table %s: a token of %lld characters is cut to %d",
                              qUtf8Printable(file), static_cast<long long>(i - start), kMaxTokenChars);
    // A cut token still counts as one, so the records after it stay aligned.
    tokens.push_back(text.mid(start, std::min<qsizetype>(i - start, kMaxTokenChars)));
  }
  // Twelve tokens give 12 / 4 - 1 = 2 records. With fewer than four the result is -1 and the loop
  // below does not run.
  const qsizetype records = tokens.size() / kTokensPerRecord - 1;  // the first four tokens are the header
  if (tokens.size() % kTokensPerRecord)
    CLog::Instance()->Error("oscilloscope application table %s: the last record is incomplete and left out",
                            qUtf8Printable(file));
  for (qsizetype r = 0; r < records && r < kMaxOscAppRecords; ++r) {
    // Skips the header: record 0 starts at token 4.
    const qsizetype t = (r + 1) * kTokensPerRecord;
    tagOscAppConfig e;
    e.id = static_cast<int>(numtext::LeadingInt(tokens[t].trimmed()));
    e.name = tokens[t + 1].trimmed();
    e.code = static_cast<int>(numtext::AddressText(tokens[t + 2]));
    QString d = tokens[t + 3];
    // Tokens cannot contain whitespace, so the file spells a line break as a backslash and an "n".
    d.replace("\\n", "\r\n");
    e.description = d.trimmed();
    out.push_back(e);
  }
  if (records > kMaxOscAppRecords)
    CLog::Instance()->Error("oscilloscope application table %s: only the first %d records are used",
                            qUtf8Printable(file), kMaxOscAppRecords);
  return true;
}

}  // namespace definitionfiles

/*
 * Reads the channel ids from the head of a wave CSV and builds paths for new wave files. The head
 * is walked line by line: a fixed number of lines, the channel count, then one id per channel.
 * Typed names are checked and completed by MakeWaveFilePath, while automatic names get a numbered
 * suffix if the file exists.
 */
#include "scopebase/nwave.h"

#include <QFile>
#include <QFileInfo>

#include "scopebase/wavefile.h"
#include "win/codepage.h"
#include "win/paths.h"

namespace {
constexpr int kHeadLinesBeforeCount = 8;

// One line of at most kWaveLineLimit bytes, CR LF dropped; false at the end
// or for a longer line.
bool ReadLine(QFile& file, QString& line) {
  // One byte more than the limit is requested, so an overlong line shows up by its size. The line
  // end counts towards the limit.
  QByteArray bytes = file.readLine(kWaveLineLimit + 1);
  // A blank line still holds its line break, so an empty result means there was nothing left to
  // read.
  if (bytes.isEmpty()) return false;
  if (bytes.size() > kWaveLineLimit) return false;
  while (!bytes.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith('\r'))) bytes.chop(1);
  line = win::AnsiToUnicode(bytes.constData(), bytes.size());
  return true;
}

bool FieldInt(const QString& text, int& out) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (ok) out = v;
  return ok;
}
}  // namespace

int ReadWaveChannelIds(const QString& path, std::vector<int>& ids, int& errorText) {
  ids.clear();
  if (!IsCsvPath(path)) {
    errorText = wavetext::kNotCsv;
    return 0;
  }
  // Set in advance, so that each early return below reports it; cleared once all ids are read.
  errorText = wavetext::kCounts;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  QString line;
  for (int i = 0; i < kHeadLinesBeforeCount; ++i) {
    if (!ReadLine(file, line)) return 0;
  }
  QStringList fields;
  int count = 0;
  if (!ReadLine(file, line) || !SplitCsvFields(line, 2, fields) || !FieldInt(fields[1], count)) return 0;
  // Checked before the count is used to reserve memory and drive the loop.
  if (count <= 0 || count > kWaveMaxChannels) return 0;
  ids.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int id = 0;
    if (!ReadLine(file, line) || !SplitCsvFields(line, 2, fields) || !FieldInt(fields[1], id)) {
      ids.clear();
      return 0;
    }
    ids.push_back(id);
  }
  errorText = 0;
  return 1;
}

int MakeWaveFilePath(const QString& folder, const QString& typed, QString& path, int& errorText) {
  path.clear();
  const QString name = typed.trimmed();
  if (name.isEmpty()) {
    errorText = nwavetext::kNameEmpty;
    return 0;
  }
  // Keeps the file inside folder. A name such as "a..b" is refused as well.
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))) {
    errorText = nwavetext::kBadName;
    return 0;
  }
  QString p = win::WithTrailingSeparator(folder) + name;
  if (!IsCsvPath(p)) p += QLatin1String(".csv");
  // Tested after the extension is added, so typing "run1" is refused when run1.csv exists.
  if (QFileInfo::exists(p)) {
    errorText = nwavetext::kNameExists;
    return 0;
  }
  path = p;
  errorText = 0;
  return 1;
}

QString UniqueAutoSaveWaveFileName(const QString& folder) {
  const QString base = AutoSaveWaveFileName(folder);
  if (!QFileInfo::exists(base)) return base;
  // Cuts the four characters of ".csv", so a taken X.csv leads to X-1.csv, then X-2.csv.
  const QString stem = base.left(base.size() - 4);
  for (int i = 1;; ++i) {
    const QString p = stem + QString::asprintf("-%d.csv", i);
    if (!QFileInfo::exists(p)) return p;
  }
}

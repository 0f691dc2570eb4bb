/*
 * Keeps a bounded list of user log records in memory and writes it on request to a tab-separated
 * text file. AddUserLog appends under mutex_, and reading, clearing and saving take the same
 * mutex, so the records and the dropped count agree with each other. SaveUserLog copies both and
 * does its file work on the copy, leaving the records in place.
 */
#include "journal/userdebuglog.h"

#include <QDir>
#include <ctime>

#include "log/log.h"
#include "win/atomicsave.h"
#include "win/paths.h"

namespace {
// The local offset from UTC now, from the time zone the log read when it was made.
int LocalUtcOffsetSeconds() {
  CLog::Instance();  // reads the time zone, once
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return static_cast<int>(local.tm_gmtoff);
}
}  // namespace

CUserDebugLog::CUserDebugLog() : utcOffsetSeconds_(LocalUtcOffsetSeconds()) {}
CUserDebugLog::~CUserDebugLog() = default;

void CUserDebugLog::AddUserLog(int id, int type, const QString& text, int colour) {
  // The offset was fixed at construction, so a daylight-saving change during a run does not shift
  // later stamps.
  tagUserLogRecord r{QDateTime::currentDateTimeUtc().toOffsetFromUtc(utcOffsetSeconds_), id, type, text, colour};
  std::lock_guard<std::mutex> lock(mutex_);
  if (records_.size() >= kMaxRecords) {
    records_.pop_front();
    ++dropped_;
  }
  records_.push_back(std::move(r));
}

std::vector<tagUserLogRecord> CUserDebugLog::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {records_.begin(), records_.end()};
}

size_t CUserDebugLog::DroppedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

void CUserDebugLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
  dropped_ = 0;
}

void CUserDebugLog::SetFolder(const QString& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = folder;
}

QString CUserDebugLog::SaveUserLog(const QString& projectName) {
  std::vector<tagUserLogRecord> copy;
  size_t dropped;
  QString folder;
  {
    // Only the copying is done under the lock: a slow disk does not hold up AddUserLog.
    std::lock_guard<std::mutex> lock(mutex_);
    copy.assign(records_.begin(), records_.end());
    dropped = dropped_;
    folder = folder_;
  }
  if (folder.isEmpty()) folder = win::UserFolder() + "journal/";
  folder = win::WithTrailingSeparator(folder);
  QDir().mkpath(folder);

  const QString base = win::IsSafePathComponent(projectName) ? projectName : QString("session");
  const QString path = folder + base + "-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz") + ".txt";

  QString text;
  if (dropped) text += QString("# %1 older records were dropped\n").arg(dropped);
  for (const tagUserLogRecord& r : copy) {
    QString line = r.text;
    // A line break inside a text would split one record over two rows; a CR LF becomes two blanks.
    line.replace('\n', ' ');
    line.replace('\r', ' ');
    // The text goes in last: put in earlier, a "%4" typed in it could be taken for a placeholder
    // by a later arg().
    text += QString("%1\t%2\t%3\t%4\t%5\n")
                .arg(r.time.toString("yyyy-MM-dd hh:mm:ss.zzz"))
                .arg(r.id)
                .arg(r.type)
                .arg(r.colour)
                .arg(line);
  }
  if (!win::SaveBytesAtomically(path, text.toUtf8(), nullptr)) {
    CLog::Instance()->Error("session journal %s could not be saved", qUtf8Printable(path));
    return QString();
  }
  return path;
}

/*
 * Appends printf-style lines to one log file, converted to the ANSI code page and optionally led
 * by a title and a time. SetupPath must come first, because Write gives up while the path is
 * empty. Write builds the complete line under the mutex and hands it to Append, which keeps the
 * descriptor open between lines and opens the path anew when it no longer names the same file. One
 * instance serves the whole process, and StartUsabilityLog sets it up once.
 */
#include "usability/usabilitylog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "win/cnumber.h"
#include "win/codepage.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

constexpr const char* kModuleTitle = "Usability";
constexpr const char* kStartLine = "Start Usability!";

// The bytes of `text` cut to at most `max` bytes, never inside a GBK double-byte character.
QByteArray CutAnsi(const QByteArray& text, int max) {
  // With max 5 and three double-byte characters (6 bytes), end goes 0, 2, 4; the next step would
  // reach 6, so 4 bytes are kept.
  if (text.size() <= max) return text;
  int end = 0;
  while (end < text.size()) {
    // The scan has to start at the front: a trail byte can be 0x81 or above too, so a byte alone
    // does not tell which half it is.
    const int width = static_cast<unsigned char>(text[end]) >= 0x81 ? 2 : 1;
    if (end + width > max) break;
    end += width;
  }
  return text.left(end);
}

}  // namespace

CUsabilityLog::CUsabilityLog() = default;

CUsabilityLog::~CUsabilityLog() { CloseFile(); }

void CUsabilityLog::SetupPath(const QString& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_ = true;
  moduleTitle_ = kModuleTitle;
  QDir().mkpath(folder);
  path_ = win::JoinPath(folder, kFileName);
  nativePath_ = QFile::encodeName(path_);
  // Drops a descriptor left from an earlier folder, so that the next Append opens the new path.
  CloseFile();
}

void CUsabilityLog::CloseFile() {
  // Takes no lock itself: SetupPath and Append run with mutex_ already held, and a std::mutex must
  // not be locked twice by one thread.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool CUsabilityLog::Append(const QByteArray& line) {
  struct stat st {};
  // The open file serves while the path names it still; a file removed,
  // renamed or replaced since the last line is made anew at the path.
  if (fd_ >= 0 &&
      (::stat(nativePath_.constData(), &st) != 0 || static_cast<unsigned long long>(st.st_dev) != fileDevice_ ||
       static_cast<unsigned long long>(st.st_ino) != fileInode_))
    CloseFile();
  if (fd_ < 0) {
    // O_APPEND puts each write at the current end of the file, even when another process appends
    // too.
    const int fd = ::open(nativePath_.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return false;
    }
    fd_ = fd;
    // Device and inode together identify the opened file; the next call compares them with what
    // the path names by then.
    fileDevice_ = static_cast<unsigned long long>(st.st_dev);
    fileInode_ = static_cast<unsigned long long>(st.st_ino);
  }
  const char* data = line.constData();
  qsizetype left = line.size();
  // write may take only part of the bytes, so the loop moves on by n; a call interrupted by a
  // signal is repeated.
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      CloseFile();  // the next line opens the file again
      return false;
    }
    data += n;
    left -= n;
  }
  return true;
}

QString CUsabilityLog::Path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_;
}

QString CUsabilityLog::ModuleTitle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return moduleTitle_;
}

void CUsabilityLog::SetEnabled(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_ = on;
}
void CUsabilityLog::SetTimeStamp(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeStamp_ = on;
}
void CUsabilityLog::SetTitlePrefix(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  titlePrefix_ = on;
}
void CUsabilityLog::SetClock(std::function<QDateTime()> clock) {
  std::lock_guard<std::mutex> lock(mutex_);
  clock_ = std::move(clock);
}

int CUsabilityLog::Write(const char* format, ...) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a path the result is 0, as for a failure, while a disabled log returns 1, as for a
  // line written.
  if (path_.isEmpty()) return 0;
  if (!enabled_) return 1;
  if (!format) return 0;
  va_list args, again;
  va_start(args, format);
  // The first formatting pass uses up args, so the second pass over a long message needs its own
  // copy.
  va_copy(again, args);
  const int n = win::CVsnprintf(buffer_, sizeof buffer_, format, args);
  va_end(args);
  std::string text;
  if (n >= kMessageBytes) {  // formatted whole, so that the cut below falls between characters
    // The extra byte holds the terminating null, which the second resize takes off again.
    text.resize(static_cast<std::size_t>(n) + 1);
    win::CVsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  } else if (n > 0) {
    text.assign(buffer_, static_cast<std::size_t>(n));
  }
  va_end(again);
  if (n < 0) return 0;
  // The message as the code page writes it, no longer than the buffer holds.
  const QByteArray message = CutAnsi(win::UnicodeToAnsi(QString::fromStdString(text)), kMessageBytes - 1);
  // The length limit covers the message alone; title, time and line break come on top of it.
  QByteArray line;
  if (titlePrefix_) line += win::UnicodeToAnsi(moduleTitle_) + " : ";
  if (timeStamp_) {
    const QTime t = (clock_ ? clock_() : QDateTime::currentDateTime()).time();
    char stamp[32];
    // The fields are padded with blanks, not zeros: five past nine, 3 seconds and 7 ms gives " 9:
    // 5: 3 7".
    std::snprintf(stamp, sizeof stamp, "%2d:%2d:%2d %d", t.hour(), t.minute(), t.second(), t.msec());
    line += stamp;
    line += ' ';
  }
  line += message;
  line += '\n';
  return Append(line) ? 1 : 0;
}

CUsabilityLog* UsabilityLog() {
  static CUsabilityLog log;
  return &log;
}

QString UsabilityLogFolder() {
  const QString configured =
      GetPrivateProfileString("Log", "UsabilityFolder", QString(), win::ProgramFolder() + "config/LogConfig.ini");
  return configured.trimmed().isEmpty() ? win::UserLogFolder() : win::ResolvePath(configured.trimmed());
}

void StartUsabilityLog() {
  static std::once_flag once;
  // Concurrent callers wait here until the first has finished, so none returns before the path is
  // set.
  std::call_once(once, [] {
    CUsabilityLog* log = UsabilityLog();
    log->SetupPath(UsabilityLogFolder());
    log->SetTimeStamp(true);
    log->SetEnabled(true);
    log->Write("%s", kStartLine);
  });
}

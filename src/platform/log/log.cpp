/*
 * Writes stamped log lines to a file, and to stderr if asked, and keeps a last-error code and
 * text. Debug, Info and Error format their text after a level check, while DumpFormatted turns
 * bytes into hex with registered secrets masked. Both paths end in Write, which adds the stamp,
 * level letter and thread id and opens the file when it is first needed. The file, the secrets,
 * the last error and a dump stream have separate mutexes, so recording an error does not wait for
 * disk output.
 */
#include "log/log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdarg>
#include <ctime>

#include "win/cnumber.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

// The entry's text; numbers with '.' whatever the user's locale.
std::string vformat(const char* fmt, va_list ap) { return fmt ? win::CVFormat(fmt, ap) : std::string(); }

// Indexed by the level's value in Write, so the order here must follow the values of the levels.
constexpr char kLevelLetter[] = {'X', 'D', 'I', 'E', '-'};

// Local time as "yyyy-MM-dd hh:mm:ss.zzz". Lines come in bursts from the
// monitor and sampling threads, so the calendar part is worked out once a
// second per thread and only the milliseconds are formatted per line.
void FormatStamp(char (&out)[32]) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The starting value of -1 matches no current time, so a thread's first line fills cachedText.
  thread_local time_t cachedSecond = static_cast<time_t>(-1);
  thread_local char cachedText[24] = {};
  if (now.tv_sec != cachedSecond) {
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    std::strftime(cachedText, sizeof(cachedText), "%Y-%m-%d %H:%M:%S", &local);
    cachedSecond = now.tv_sec;
  }
  const unsigned millis = static_cast<unsigned>(now.tv_nsec / 1000000) % 1000u;  // 0..999: three digits
  std::snprintf(out, sizeof(out), "%s.%03u", cachedText, millis);
}

long CurrentThreadId() {
  thread_local const long tid = static_cast<long>(::syscall(SYS_gettid));
  return tid;
}

}  // namespace

CLog::CLog() : level_(BuiltInLevel()) {
  // The time zone is read here, once: every thread's stamps only convert
  // with it afterwards (glibc reads it under a lock of its own, which a
  // thread checker cannot see).
  ::tzset();
  const QByteArray env = qgetenv("ZELK_LOG_LEVEL");
  const QString configured =
      env.isEmpty() ? GetPrivateProfileString("Log", "Level", QString(), win::ProgramFolder() + "config/LogConfig.ini")
                    : QString();
  level_.store(StartLevel(env, configured));
  echo_.store(qgetenv("ZELK_LOG_STDERR") == "1");
}

CLog::Level CLog::BuiltInLevel() {
#ifdef NDEBUG
  return LevelInfo;
#else
  return LevelDebug;
#endif
}

CLog::Level CLog::StartLevel(const QByteArray& environment, const QString& configured) {
  // A non-empty environment value decides alone: an unknown word there gives the built-in level,
  // not the configured one.
  if (!environment.isEmpty()) return ParseLevel(QString::fromLatin1(environment), BuiltInLevel());
  return ParseLevel(configured, BuiltInLevel());
}

CLog::~CLog() {
  std::lock_guard<std::mutex> lock(fileMutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

CLog::Level CLog::ParseLevel(const QString& name, Level fallback) {
  const QString n = name.trimmed().toLower();
  if (n == "dump") return LevelDump;
  if (n == "debug") return LevelDebug;
  if (n == "info") return LevelInfo;
  if (n == "error") return LevelError;
  if (n == "off") return LevelOff;
  return fallback;
}

void CLog::Debug(const char* fmt, ...) {
  // Checked before formatting, so a suppressed entry costs no text work.
  if (GetLevel() > LevelDebug) return;
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  Write(LevelDebug, std::move(s));
}

void CLog::Info(const char* fmt, ...) {
  if (GetLevel() > LevelInfo) return;
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  Write(LevelInfo, std::move(s));
}

void CLog::Error(const char* fmt, ...) {
  if (GetLevel() > LevelError) return;
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  Write(LevelError, std::move(s));
}

void CLog::CDumpStream::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  tail_.clear();
  pendingHidden_ = 0;
}

void CLog::DumpFormatted(const void* data, std::size_t len, const std::string& heading, CDumpStream* stream) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s = heading;
  s.reserve(heading.size() + len * 3);
  const auto* p = static_cast<const unsigned char*>(data);
  // A null pointer gives a line with the heading only.
  if (!p) len = 0;
  // The secrets are looked for in the stream's tail followed by these bytes;
  // a secret's hidden bytes beyond them are hidden in the stream's next dump.
  std::unique_lock<std::mutex> streamLock;
  std::vector<unsigned char> seen;
  std::size_t offset = 0;  // where this dump's bytes begin in `seen`
  std::size_t pending = 0;
  if (stream) {
    streamLock = std::unique_lock<std::mutex>(stream->mutex_);
    seen = stream->tail_;
    offset = seen.size();
    pending = stream->pendingHidden_;
  }
  seen.insert(seen.end(), p, p + len);
  std::vector<bool> hide(len, false);
  for (std::size_t i = 0; i < pending && i < len; ++i) hide[i] = true;
  // With three bytes pending, a dump of one byte hides that byte and leaves two for the next.
  std::size_t pendingAfter = pending > len ? pending - len : 0;
  std::size_t longestMarker = 0;
  {
    std::lock_guard<std::mutex> lock(secretMutex_);
    for (const DumpSecret& secret : secrets_) {
      const std::size_t m = secret.marker.size();
      longestMarker = std::max(longestMarker, m);
      // Example: marker 06 02 29 with four hidden bytes, tail 06 02, dump 29 2F 5D. The marker is
      // found at i = 0 and end is 7; seen holds five bytes, so 2F and 5D are hidden here and two
      // more are left pending.
      for (std::size_t i = 0; m > 0 && i + m <= seen.size(); ++i) {
        if (!std::equal(secret.marker.begin(), secret.marker.end(), seen.begin() + static_cast<std::ptrdiff_t>(i)))
          continue;
        const std::size_t end = i + m + secret.hidden;  // one past the hidden bytes, in `seen`
        // A marker shorter than the longest one can lie wholly in the tail and be found again;
        // starting at offset keeps k - offset from going below zero.
        for (std::size_t k = std::max(i + m, offset); k < end && k < seen.size(); ++k) hide[k - offset] = true;
        if (end > seen.size()) pendingAfter = std::max(pendingAfter, end - seen.size());
      }
    }
  }
  if (stream) {
    // A marker cut by the end of this dump has at most its length less one here, so that much of
    // the longest marker is enough. It is taken from seen, not from this dump alone, so a marker
    // arriving in single bytes still builds up.
    const std::size_t keep = longestMarker > 0 ? std::min(seen.size(), longestMarker - 1) : 0;
    stream->tail_.assign(seen.end() - static_cast<std::ptrdiff_t>(keep), seen.end());
    stream->pendingHidden_ = pendingAfter;
    // Released before Write, so file output does not happen under the stream's lock.
    streamLock.unlock();
  }
  for (std::size_t i = 0; i < len; ++i) {
    s += hide[i] ? '*' : kHex[p[i] >> 4];
    s += hide[i] ? '*' : kHex[p[i] & 0xF];
    if (i + 1 < len) s += ' ';
  }
  Write(LevelDump, std::move(s));
}

void CLog::AddDumpSecret(const std::vector<unsigned char>& marker, std::size_t hidden) {
  // Without a marker there is nothing to search for, and with no hidden bytes nothing to mask.
  if (marker.empty() || hidden == 0) return;
  std::lock_guard<std::mutex> lock(secretMutex_);
  // Registering the same pair again does not lengthen the search. The same marker with another
  // length is kept as a second entry, and the longer one then decides how much is hidden.
  for (const DumpSecret& secret : secrets_) {
    if (secret.marker == marker && secret.hidden == hidden) return;
  }
  secrets_.push_back(DumpSecret{marker, hidden});
}

bool CLog::OpenLocked() {
  if (file_) return true;
  // A failed open is remembered, so later lines do not try the disk again until SetLogFilePath
  // clears the flag. The caller must hold fileMutex_.
  if (openFailed_) return false;
  if (path_.isEmpty()) {
    path_ = win::UserLogFolder() + "zelk-" + QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss") + "-" +
            QString::number(::getpid()) + ".log";
  }
  QDir().mkpath(QFileInfo(path_).absolutePath());
  file_ = std::fopen(QFile::encodeName(path_).constData(), "a");
  if (!file_) openFailed_ = true;
  return file_ != nullptr;
}

void CLog::Write(Level level, std::string text) {
  // Needed for dumps: DumpFormatted does not test the level itself.
  if (level < GetLevel()) return;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  char stamp[32];
  FormatStamp(stamp);
  char head[96];
  const int headLen =
      std::snprintf(head, sizeof(head), "%s [%c] [%ld] ", stamp, kLevelLetter[level], CurrentThreadId());
  // The whole line is built before the lock and written with one call under it, so lines of
  // different threads do not mix and the lock is held for output only.
  std::string line;
  line.reserve(static_cast<std::size_t>(std::max(headLen, 0)) + text.size() + 1);
  line.append(head, static_cast<std::size_t>(std::max(headLen, 0)));
  line += text;
  line += '\n';

  std::lock_guard<std::mutex> lock(fileMutex_);
  if (OpenLocked()) {
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushed per line, so lines already written are not lost in the stdio buffer if the process
    // dies.
    std::fflush(file_);
  }
  // Reached even when the file could not be opened, so the echo still shows the line.
  if (echo_.load(std::memory_order_relaxed)) std::fwrite(line.data(), 1, line.size(), stderr);
}

void CLog::SetLastError(const QString& text) {
  std::lock_guard<std::mutex> lock(errorMutex_);
  lastErrorText_ = text;
}

// Changes the code only; the stored text stays until a call that passes a text.
void CLog::SetLastError(int code) {
  std::lock_guard<std::mutex> lock(errorMutex_);
  lastErrorCode_ = code;
}

void CLog::SetLastError(int code, const QString& text) {
  std::lock_guard<std::mutex> lock(errorMutex_);
  lastErrorCode_ = code;
  lastErrorText_ = text;
}

QString CLog::GetLastErrorW() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return lastErrorText_;
}

int CLog::GetLastErrorCode() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return lastErrorCode_;
}

QString CLog::LogFilePath() const {
  std::lock_guard<std::mutex> lock(fileMutex_);
  return path_;
}

bool CLog::SetLogFilePath(const QString& path) {
  std::lock_guard<std::mutex> lock(fileMutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // A new path gets a new attempt, even after an earlier one failed. The file is opened for
  // appending, so what it already holds is kept; an empty path makes OpenLocked build the default
  // name.
  openFailed_ = false;
  path_ = path;
  return OpenLocked();
}

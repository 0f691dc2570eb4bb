// CLog: the workbench's log.
//
// Debug, info and error lines and byte dumps go to one file in the user's log
// folder (win::UserLogFolder(), file "zelk-<yyyyMMdd-hhmmss>-<pid>.log").
// Lines are printf-formatted UTF-8 texts; a trailing "\n" of the caller's
// format is dropped, every entry gets a time stamp, a level letter and the
// thread id. All operations are thread-safe; entries are never interleaved.
//
// The level is the lowest kind of entry written: Dump < Debug < Info < Error
// < Off. It comes from $ZELK_LOG_LEVEL ("dump", "debug", "info", "error",
// "off"), else from [Log] Level= of config/LogConfig.ini in the program
// folder, else the built-in level: Info in a release build, so that no debug
// line is written (and flushed) per exchange with a drive unless somebody
// debugging asks for it; Debug in a debug build. Byte dumps are written only
// at level Dump; below that Dump() costs one atomic load and formats nothing,
// so it can stay on hot paths.
//
// The last error (text and code) is process-wide: a worker sets it, the window
// that reports the failure reads it. A success does not clear it.
#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "win/singleton.h"

class CLog : public CSingleton<CLog> {
 public:
  enum Level { LevelDump = 0, LevelDebug = 1, LevelInfo = 2, LevelError = 3, LevelOff = 4 };

  CLog();
  virtual ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  void Debug(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Info(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Debug(const QString& text) { Write(LevelDebug, text.toUtf8().toStdString()); }
  void Info(const QString& text) { Write(LevelInfo, text.toUtf8().toStdString()); }
  void Error(const QString& text) { Write(LevelError, text.toUtf8().toStdString()); }

  // A byte dump: the heading (a printf format and its arguments) followed by
  // the bytes in hexadecimal.
  bool DumpEnabled() const { return level_.load(std::memory_order_relaxed) <= LevelDump; }
  template <class... Args>
  void Dump(const void* data, std::size_t len, const char* headingFmt, Args... args) {
    if (!DumpEnabled()) return;
    DumpFormatted(data, len, Format(headingFmt, args...));
  }

  // The dumps of one stream of bytes (one link's received bytes, say), which
  // arrive in pieces: a secret whose marker or hidden bytes straddle two
  // dumps is hidden all the same. Keep one per stream; thread-safe.
  class CDumpStream {
   public:
    // Forgets the bytes of earlier dumps (a new connection, say).
    void Reset();

   private:
    friend class CLog;
    std::mutex mutex_;
    std::vector<unsigned char> tail_;  // the last bytes dumped, as long as a marker less one
    std::size_t pendingHidden_ = 0;    // bytes of a secret still to come
  };
  template <class... Args>
  void Dump(CDumpStream& stream, const void* data, std::size_t len, const char* headingFmt, Args... args) {
    if (!DumpEnabled()) return;
    DumpFormatted(data, len, Format(headingFmt, args...), &stream);
  }

  // A secret that byte dumps never show: wherever `marker` occurs in a dump
  // (or across the dumps of one CDumpStream), the `hidden` bytes that follow
  // it are written as "**". Thread-safe.
  void AddDumpSecret(const std::vector<unsigned char>& marker, std::size_t hidden);

  void SetLastError(const QString& text);
  void SetLastError(int code);
  void SetLastError(int code, const QString& text);
  QString GetLastErrorW() const;
  int GetLastErrorCode() const;

  void SetLevel(Level level) { level_.store(level, std::memory_order_relaxed); }
  Level GetLevel() const { return static_cast<Level>(level_.load(std::memory_order_relaxed)); }
  static Level ParseLevel(const QString& name, Level fallback);
  // The level when neither the environment nor the settings name one.
  static Level BuiltInLevel();
  // The level the log starts with: `environment` ($ZELK_LOG_LEVEL) when set,
  // else `configured` (the settings' Level), else the built-in level.
  static Level StartLevel(const QByteArray& environment, const QString& configured);

  // The file written to; changing it closes the old one (tests, tools).
  QString LogFilePath() const;
  bool SetLogFilePath(const QString& path);
  // Also copy every entry to standard error ($ZELK_LOG_STDERR=1 sets it).
  void SetEcho(bool on) { echo_.store(on, std::memory_order_relaxed); }

 private:
  template <class... Args>
  static std::string Format(const char* fmt, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
      return fmt ? std::string(fmt) : std::string();
    } else {
      const int n = std::snprintf(nullptr, 0, fmt, args...);
      if (n <= 0) return std::string();
      std::string s(static_cast<std::size_t>(n) + 1, '\0');
      std::snprintf(s.data(), s.size(), fmt, args...);
      s.resize(static_cast<std::size_t>(n));
      return s;
    }
  }
  void DumpFormatted(const void* data, std::size_t len, const std::string& heading, CDumpStream* stream = nullptr);
  void Write(Level level, std::string text);
  bool OpenLocked();

  std::atomic<int> level_;
  std::atomic<bool> echo_{false};
  mutable std::mutex fileMutex_;
  std::FILE* file_ = nullptr;
  QString path_;
  bool openFailed_ = false;

  struct DumpSecret {
    std::vector<unsigned char> marker;
    std::size_t hidden;
  };
  mutable std::mutex secretMutex_;
  std::vector<DumpSecret> secrets_;

  mutable std::mutex errorMutex_;
  QString lastErrorText_;
  int lastErrorCode_ = 0;
};

// CUsabilityLog: the tuning pages' plain-text trace, "Usability.log".
//
//   UsabilityLog()->Write("CEditUsability::UpdateRegisterValue m_strFunCodeID: %s, Value: %s", key, value);
//
// One process-wide writer. Until SetupPath gives it a folder nothing is
// written (Write returns 0); after it, every call appends one line to
// <folder>/Usability.log, in the system's 8-bit code page (GBK):
//   [title " : "] [time stamp " "] message "\n"
// The time stamp is "%2d:%2d:%2d %d" of the local hour, minute, second and
// millisecond (09:05:03.007 gives " 9: 5: 3 7"). The message is formatted
// into kMessageBytes bytes: a longer one is cut (on a character boundary).
// Every line reaches the file at once, in one write, so other programs may
// read it at any time. The file stays open from line to line (a trace line
// costs no opening of the file, also on a path that must be quick, as a
// jog's stop); a file removed or replaced meanwhile is made anew by the next
// line. One lock makes formatting and appending one step, so lines of
// several threads never interleave.
//
// The folder comes from [Log] UsabilityFolder= of config/LogConfig.ini in the
// program folder, else the user's log folder (the program folder may be
// read-only): StartUsabilityLog() sets it up and writes "Start Usability!".
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>

class CUsabilityLog {
 public:
  static constexpr int kMessageBytes = 3000;  // formatting buffer, the terminating zero included
  static constexpr const char* kFileName = "Usability.log";

  CUsabilityLog();
  ~CUsabilityLog();
  CUsabilityLog(const CUsabilityLog&) = delete;
  CUsabilityLog& operator=(const CUsabilityLog&) = delete;

  // Enables the writer with the log file in `folder` (created when missing).
  void SetupPath(const QString& folder);
  QString Path() const;
  QString ModuleTitle() const;

  // 0: no path set up, or the format is null, or the file did not open; 1:
  // written, or not written because the writer is disabled.
  int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

  void SetEnabled(bool on);
  void SetTimeStamp(bool on);
  void SetTitlePrefix(bool on);
  // The clock of the time stamps (tests); null: the local time.
  void SetClock(std::function<QDateTime()> clock);

 private:
  // Appends `line` to the file (under the lock): false when it cannot be opened or written.
  bool Append(const QByteArray& line);
  void CloseFile();

  mutable std::mutex mutex_;
  char buffer_[kMessageBytes] = {};
  QString moduleTitle_;
  QString path_;
  bool enabled_ = false;
  bool timeStamp_ = true;
  bool titlePrefix_ = false;
  std::function<QDateTime()> clock_;
  QByteArray nativePath_;  // path_ as the file system names it
  int fd_ = -1;            // the open file, or -1
  // The identity of the open file, to see that the path still names it.
  unsigned long long fileDevice_ = 0;
  unsigned long long fileInode_ = 0;
};

// The library's writer.
CUsabilityLog* UsabilityLog();
// The folder of "Usability.log" by the settings (see above).
QString UsabilityLogFolder();
// Sets the writer up from the settings and writes "Start Usability!" (once
// per process; later calls do nothing).
void StartUsabilityLog();

// Test helpers shared by the definition-reader and parameter-model tests:
// readable QString failures, a log capture and fixture files.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include "log/log.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

// Sends the log to a file of its own for the life of the object and reads
// back the error lines written meanwhile.
class LogCapture {
 public:
  LogCapture() : path_(dir_.filePath("capture.log")) {
    previous_ = CLog::Instance()->LogFilePath();
    CLog::Instance()->SetLogFilePath(path_);
  }
  ~LogCapture() { CLog::Instance()->SetLogFilePath(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList Errors() const { return Lines(" [E] "); }
  // Every line written meanwhile that contains `part` (every line for an empty one).
  QStringList Lines(const QString& part = QString()) const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
      if (!line.isEmpty() && line.contains(part)) out.push_back(line);
    return out;
  }

 private:
  QTemporaryDir dir_;
  QString path_;
  QString previous_;
};

// Writes a file (folders made as needed); returns its path.
inline QString WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(content);
  return path;
}

}  // namespace testsupport

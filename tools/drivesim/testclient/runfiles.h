// The files a test writes and then reads back. They live in a folder of the
// test's own, since copies of a test program may run side by side while the
// tests' output folder is one for all; Keep leaves a copy there to look at.
// A program that includes this defines ZELK_TEST_OUTPUT_DIR.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace simclient {

class RunFiles {
 public:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Copies the file into the tests' output folder under its own name.
  static void Keep(const QString& path) {
    QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
    const QString kept = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QFileInfo(path).fileName());
    QFile::remove(kept);
    QFile::copy(path, kept);
  }

 private:
  QTemporaryDir dir_;
};

}  // namespace simclient

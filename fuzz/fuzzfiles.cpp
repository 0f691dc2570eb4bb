/*
 * Gives fuzz input to readers that want a path, by writing it over a named file in one temporary
 * folder per process.
 */
#include "fuzzfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

QString FuzzFolder() {
  static QTemporaryDir dir;
  return dir.path();
}

QString FuzzFile(const std::uint8_t* data, std::size_t size, const QString& name) {
  const QString path = QDir(FuzzFolder()).filePath(name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  return path;
}

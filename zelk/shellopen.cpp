#include "shellopen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace shell {

bool IsOpenableDocument(const QString& path) {
  if (path.isEmpty() || path.contains("://")) return false;
  const QFileInfo info(path);
  return info.exists() && info.isFile() && !info.isExecutable();
}

bool OpenDocument(const QString& path) {
  if (!IsOpenableDocument(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}  // namespace shell

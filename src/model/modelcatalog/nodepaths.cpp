/*
 * Checks and joins the path parts that the nodes' BuildPaths methods use, with the platform work
 * left to the win helpers.
 */
#include "nodepaths.h"

#include "log/log.h"
#include "win/paths.h"

namespace nodepaths {

bool IsSafePart(const QString& text, bool optional) {
  if (text.isEmpty()) return optional;
  return win::IsSafePathComponent(text);
}

QString RootFolder(const QString& root) {
  // Stays empty without a separator added, because BuildPaths takes an empty root as the sign to
  // refuse.
  if (root.isEmpty()) return QString();
  return win::WithTrailingSeparator(win::ResolvePath(root));
}

QString SubFolder(const QString& folder, const QString& part) { return win::JoinPath(folder, part) + '/'; }

bool StaysInside(const QString& path, const QString& root) { return win::IsInsideFolder(path, root); }

void LogRefused(const char* what, const QString& text) {
  // Without a log instance the refusal goes unreported; callers still return false.
  if (CLog* log = CLog::Instance()) {
    log->Error(QStringLiteral("device database: %1 \"%2\" cannot be a path component; paths not built")
                   .arg(QString::fromUtf8(what), text));
  }
}

}  // namespace nodepaths

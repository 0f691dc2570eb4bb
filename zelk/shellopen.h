// Opening documents with the desktop: manuals and help files open in the
// user's viewer, but only local files that are not programs.
#pragma once

#include <QString>

namespace shell {
// True when `path` may be handed to the desktop: an existing local regular
// file without execute permission.
bool IsOpenableDocument(const QString& path);
// Opens the document with the desktop's viewer; false when it may not be
// opened or no viewer took it.
bool OpenDocument(const QString& path);
}  // namespace shell

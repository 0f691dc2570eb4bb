// Path arithmetic of the device nodes. The definitions of a node lie below the
// installed device folder, its project data below the project folder; the
// parts in between come from catalogue texts and node names, so each part is
// checked before it becomes a path component: no separator, no "." or "..",
// no drive colon, no control character, no leading or trailing blank.
//
// Paths are native ('/' separators); folders end with '/'. A root written the
// original way (backslashes, ".\" for the program folder) is resolved first.
// Nothing here touches the file system except the final containment check,
// which follows symbolic links of folders that exist.
#pragma once

#include <QString>
#include <QStringList>

namespace nodepaths {

// True when `text` may become (part of) one path component; an empty text is
// accepted only when it is optional.
bool IsSafePart(const QString& text, bool optional);

// The root folder in native form with a trailing '/', or empty when `root` is empty.
QString RootFolder(const QString& root);

// folder + part + '/'.
QString SubFolder(const QString& folder, const QString& part);

// True when `path` lies inside `root` (both native).
bool StaysInside(const QString& path, const QString& root);

// Logs one refused path part (what it was for, the offending text).
void LogRefused(const char* what, const QString& text);

}  // namespace nodepaths
